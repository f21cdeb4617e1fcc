#pragma once
// Opening the publish dialog: "Publish Project" (prPublish) fills it from the chosen project and
// its site and lets "Select" browse that site; the Tools menu's "Publish Local Direcory ro FTP"
// shows the values of the last use. Each opens a new dialog modally and frees it afterwards,
// which saves its settings.

#include <QString>

class TOrvishMain;
class TProjects;
class TfrmPublishDir;

void prPublishExecute(TOrvishMain &Main, TProjects &Projects);
void PublishLocalDirecoryroFTP1Click(TOrvishMain &Main);
// Binds prPublish and adds the Tools menu item.
void InstallPublishing(TOrvishMain &Main, TProjects &Projects);

// The settings file of the dialog, in the profile.
QString PublishSettingsPath();
