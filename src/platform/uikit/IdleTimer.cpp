/*
 * Keeps one process-wide State and brings the freedesktop screen saver's inhibition in line with
 * it. setDisabled records the wanted state and calls sync, which either starts an asynchronous
 * Inhibit or sends UnInhibit. While an Inhibit call awaits its reply, sync does nothing. The reply
 * stores the cookie and calls sync again, so a change made in the meantime is applied then.
 */
#include "platform/uikit/IdleTimer.h"

#include "platform/foundation/Log.h"

#include <QtGlobal>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusMessage>

namespace platform {

namespace {

struct State {
    bool disabled = false;
    bool requestPending = false;
    bool inhibited = false;
    // The value the service returned from Inhibit, which UnInhibit must be given back.
    uint cookie = 0;
};

State &state()
{
    static State s;
    return s;
}

const char *const kService = "org.freedesktop.ScreenSaver";
const char *const kPath = "/org/freedesktop/ScreenSaver";

void sync();

void uninhibit()
{
    State &s = state();
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kService), QStringLiteral("UnInhibit"));
    call << s.cookie;
    // The reply is not awaited, and the state is cleared at once, so disabling again can send a
    // new Inhibit straight away.
    QDBusConnection::sessionBus().asyncCall(call);
    s.inhibited = false;
    s.cookie = 0;
}

void inhibit()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(QString::fromLatin1(kService)))
        return; // no screen saver to hold off
    State &s = state();
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kService), QStringLiteral("Inhibit"));
    call << QStringLiteral("Kelvora") << QStringLiteral("Playing a live video");
    // Set before the call goes out, so a sync made while waiting cannot start a second Inhibit.
    s.requestPending = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher *w) {
        State &st = state();
        QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        st.requestPending = false;
        if (reply.isError()) {
            Log::write(QStringLiteral("Screen saver not inhibited: %1").arg(reply.error().message()));
            // inhibited stays false and sync is not called again, so only a later setDisabled
            // retries.
            return;
        }
        st.inhibited = true;
        st.cookie = reply.value();
        // For example, setDisabled(true) then setDisabled(false) before the reply arrives: the
        // reply marks the saver inhibited, then sync sees disabled is false and sends UnInhibit.
        sync(); // the timer may have been enabled again meanwhile
    });
}

void sync()
{
    State &s = state();
    if (s.requestPending)
        return;
    if (s.disabled && !s.inhibited)
        inhibit();
    else if (!s.disabled && s.inhibited)
        uninhibit();
}

} // namespace

bool IdleTimer::isDisabled()
{
    return state().disabled;
}

void IdleTimer::setDisabled(bool disabled)
{
    State &s = state();
    // Setting the same value again returns here, with no traffic on the bus.
    if (s.disabled == disabled)
        return;
    s.disabled = disabled;
    sync();
}

bool IdleTimer::isScreenSaverInhibited()
{
    return state().inhibited;
}

} // namespace platform
