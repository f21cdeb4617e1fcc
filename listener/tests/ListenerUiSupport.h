#pragma once
// What the tests of the listener's window and dialogs share: a QApplication (made before the
// core tests' QCoreApplication would be), a listener object with a log in a temporary folder and
// a settings file there, and scripted answers for every prompt.

#include "CoHarwick.h"
#include "Com.h"
#include "CoreTestSupport.h"
#include "ScriptedPrompts.h"
#include "ServerModule.h"
#include "SettingsFile.h"

#include <QApplication>

namespace listener::uitest {

// A QApplication for each test, made before anything else of the fixture and gone after it, so
// the font caches it fills are freed too.
struct GuiApplication {
    int Argc = 1;
    char Name[18] = "listener_ui_test";
    char *Argv[2] = {Name, nullptr};
    QApplication Application{Argc, Argv};
};

class ListenerFixture : public ::testing::Test {
protected:
    GuiApplication Gui;

    void SetUp() override
    {
        ASSERT_EQ(CoInitialize(), S_OK);
        auto journal = Journal;
        *Factory.Out() = new CoHarwickFactory(Module, [journal] { return new coretest::TestSession(journal, false); },
                                              Log.Sink.get(), SettingsFile());
        Factory->AddRef();
    }
    void TearDown() override
    {
        Factory->Shutdown();
        Factory = nullptr;
        CoUninitialize();
    }

    CoHarwick &Listener() { return Factory->Object(); }
    QString SettingsFile() const { return Log.Folder.filePath(QStringLiteral("Harwick.ini")); }
    void WriteSettings(const ListenerSettings &settings, const GeneralSettings &general)
    {
        ListenerSettings s = settings;
        GeneralSettings g = general;
        ASSERT_TRUE(LoadSaveSettingsIn(SettingsFile(), s, g, false));
    }
    std::pair<ListenerSettings, GeneralSettings> ReadSettings()
    {
        ListenerSettings s;
        GeneralSettings g;
        LoadSaveSettingsIn(SettingsFile(), s, g, true);
        return {s, g};
    }
    QByteArray FileBytes() const
    {
        QFile file(SettingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    coretest::TestLog Log;
    std::shared_ptr<coretest::SessionJournal> Journal = std::make_shared<coretest::SessionJournal>();
    ServerModule Module;
    ComPtr<CoHarwickFactory> Factory;
    TScriptedPrompts Prompts;
    platform::TPromptsGuard PromptsGuard{Prompts};
};

} // namespace listener::uitest
