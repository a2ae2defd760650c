// The platform's member accounts, all in cities of Fujian ("350000"): two who
// see some of their city's public cameras, and two with cameras of their own
// (a housing estate, a shop) that no city list shows.
#include "api/SampleData.h"

namespace standin {

namespace {

// A camera of the member's own, made like the city camera it stands near.
SampleCamera ownCamera(const SampleCamera &near, int varloId, const QString &name, bool controllable)
{
    SampleCamera cam = near;
    cam.key = QString::number(varloId);
    cam.name = name;
    cam.actionId.clear();
    cam.playFault = SampleCamera::PlayFault::None;
    cam.memberOnly = true;
    cam.object.remove("actionId");
    cam.object.insert("varloId", varloId);
    cam.object.insert("puName", name);
    cam.object.insert("oldName", name);
    cam.object.insert("puidAndChannelno", QStringLiteral("member-%1-0").arg(varloId));
    cam.object.insert("isOnline", 1);
    cam.object.insert("accessFlag", controllable ? 1 : 0);
    cam.object.insert("ptzlag", controllable ? 1 : 0);
    // Every network plays it.
    cam.object.insert("netType", 3);
    cam.object.insert("linkType", 0);
    return cam;
}

} // namespace

void addSampleMembers(SampleData &data)
{
    const QList<SampleCamera> city = data.cameras;
    struct Own {
        int nearIndex;  // the city camera it stands near
        const char *name;
        bool controllable;
    };
    struct Account {
        const char *userName;
        const char *password;
        const char *areaCode;
        QList<Own> own;
    };
    const QList<Account> accounts = {
        {"fzhome", "Kv-2026 home", "350100",
         {{0, "福州金桥花园小区东门", true}, {3, "福州金桥花园地下车库入口", false}, {6, "福州金桥花园儿童乐园", false}}},
        {"qzshop", "shop#8866", "350500", {{9, "泉州温陵路茶叶店店内", true}, {12, "泉州温陵路茶叶店门口", false}}},
    };
    data.members = {
        {"fzuser", "pass&word=1 2", "350100", {city.at(0).key, city.at(3).key, city.at(6).key}},
        {"qzuser", "123456", "350500", {city.at(9).key, city.at(12).key}},
    };
    int varloId = 20001;
    for (const Account &account : accounts) {
        SampleData::Member member{QString::fromUtf8(account.userName), QString::fromUtf8(account.password),
                                  QString::fromUtf8(account.areaCode), {}};
        for (const Own &own : account.own) {
            const SampleCamera cam = ownCamera(city.at(own.nearIndex), varloId++, QString::fromUtf8(own.name),
                                               own.controllable);
            member.cameraKeys.append(cam.key);
            data.cameras.append(cam);
        }
        data.members.append(member);
    }
}

} // namespace standin
