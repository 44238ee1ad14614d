#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// An office profile of its own in a home of its own, without first-start dialogs in front of the
// documents: an office started on it never meets the user's.
class PrivateProfile {
public:
    PrivateProfile()
    {
        QDir(home.path()).mkpath(QStringLiteral("profile/user"));
        QFile settings(home.filePath(QStringLiteral("profile/user/registrymodifications.xcu")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)");
    }
    QString homePath() const { return home.path(); }
    QString profilePath() const { return home.filePath(QStringLiteral("profile")); }
    // The value of the office's UserInstallation setting for this profile.
    QByteArray installation() const { return QUrl::fromLocalFile(profilePath()).toEncoded(); }

private:
    QTemporaryDir home{QDir::tempPath() + QStringLiteral("/orvaline-office-XXXXXX")};
};
