/*
 * Produces MP4 test clips by running ffmpeg on its synthetic test pattern, with an optional sine
 * tone, and caches them in a directory. The file name is derived from the spec, so a non-empty
 * file already there is returned without encoding again. A new clip is encoded under a unique
 * temporary name and then renamed into place, so concurrent callers never see a partial file.
 */
#include "ClipMaker.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

namespace standin::rtsp {

QString clipCacheDir()
{
    // A non-empty KELVORA_CLIP_CACHE overrides the default directory under the system temp folder.
    const QByteArray env = qgetenv("KELVORA_CLIP_CACHE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir::temp().filePath(QStringLiteral("kelvora-clips"));
}

QString makeClip(const ClipSpec &spec, const QString &cacheDir, QString *error)
{
    // Example: ten seconds with audio gives testsrc-640x480-25fps-10s-aac.mp4, one file per spec.
    const QString name = QStringLiteral("testsrc-640x480-25fps-%1s%2.mp4")
                             .arg(spec.seconds)
                             .arg(spec.audio ? QStringLiteral("-aac") : QString());
    QDir dir(cacheDir);
    const QString path = dir.filePath(name);
    // A missing file reports size 0, as does an empty one; either is encoded again.
    if (QFileInfo(path).size() > 0)
        return path;
    // Creates the cache directory itself, with any parents.
    if (!dir.mkpath(QStringLiteral("."))) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(cacheDir);
        return {};
    }

    // Written under a unique name and renamed, so parallel tests never see half a clip.
    const QString partial = dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".mp4"));
    const QString duration = QString::number(spec.seconds);
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                     QStringLiteral("-i"), QStringLiteral("testsrc=size=640x480:rate=25:duration=") + duration};
    if (spec.audio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + duration;
    // -g 25 puts a keyframe every second at 25 fps.
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-profile:v")
         << QStringLiteral("baseline") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
         << QStringLiteral("-g") << QStringLiteral("25") << QStringLiteral("-preset")
         << QStringLiteral("veryfast");
    if (spec.audio)
        args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
             << QStringLiteral("64k");
    args << partial;

    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // Also fails when ffmpeg cannot be started, or after waiting two minutes.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(ffmpeg.readAllStandardError());
        QFile::remove(partial);
        return {};
    }
    // QFile::rename does not overwrite, so an existing target is removed first.
    QFile::remove(path);
    // If another process stored the clip first, the rename may fail while the path exists, and
    // that clip is accepted.
    if (!QFile::rename(partial, path) && !QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("cannot store %1").arg(path);
        QFile::remove(partial);
        return {};
    }
    // Clears the temporary file left when the rename lost to another process.
    QFile::remove(partial);
    return path;
}

} // namespace standin::rtsp
