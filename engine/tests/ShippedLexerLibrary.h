#pragma once
// Test support: the shipped lexer library "123.lxl" from the source tree, loaded as the main
// form holds it, with every message box answered by a script (a read error would show one).

#include "vxSyntAnalLibrary.h"

#include "ScriptedPrompts.h"

#include <QFileInfo>
#include <QString>

namespace synttest {

inline QString SourceDir()
{
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..");
}

inline QString LibraryFile() { return SourceDir() + QStringLiteral("/data/123.lxl"); }
inline QString SampleFile(const QString &Name) { return SourceDir() + QStringLiteral("/engine/tests/data/lexlib/") + Name; }

struct ShippedLibrary {
    TComponent Form;
    TSyntaxManager *Library;
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};

    ShippedLibrary() : Library(new TSyntaxManager(&Form))
    {
        Form.SetName(QStringLiteral("OrvishMain"));
        Library->SetName(QStringLiteral("SyntaxManager1"));
        Library->LoadFromFile(LibraryFile());
    }

    TLibSyntAnalyzer *Lexer(const QString &Name) const
    {
        for (int i = 0; i < Library->AnalyzerCount(); ++i)
            if (Library->Analyzers(i)->objectName() == Name)
                return Library->Analyzers(i);
        return nullptr;
    }
};

} // namespace synttest
