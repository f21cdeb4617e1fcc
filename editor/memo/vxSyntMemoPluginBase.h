#pragma once
// TSyntMemoPlugin: the base of tools that attach to one editor control through their SyntMemo
// property (the replace tools, the macro recorder ...).

#include "vxSyntMemoControl.h"

#include "Components.h"

// The base of tools that attach to one editor through their SyntMemo property. The property
// becomes null when the editor is destroyed.
class TSyntMemoPlugin : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TCustomSyntaxMemo *SyntMemo READ SyntMemo WRITE SetSyntMemo)
    Q_CLASSINFO("default:SyntMemo", "nil")
public:
    explicit TSyntMemoPlugin(QObject *AOwner = nullptr);
    ~TSyntMemoPlugin() override;

    TCustomSyntaxMemo *SyntMemo() const { return FSyntMemo; }
    // Leaves the old editor's plug-ins and joins the new one's.
    void SetSyntMemo(TCustomSyntaxMemo *Value);

protected:
    void Notification(QObject *AComponent, TOperation Operation) override;

private:
    TCustomSyntaxMemo *FSyntMemo = nullptr;
};
