#pragma once
// The popups of one editor frame over its editor control:
//   ParamCompletion1     the parameter list of the PHP function being called, from FPhpHints,
//                        the current parameter in bold (on while ShowParamHints was on when the
//                        frame was made)
//   AutoCompletePopup1   the PHP functions with their signatures, then the functions the
//                        document declares; a status bar shows the selected function's
//                        description (FPhpDescriptions)
//   AutoCompletePopup2   the superglobals after "$_"
//   AutoCompletePopup3   the keys of $_SERVER after "$_SERVER["
//   AutoCompletePopup4   the variables of the document after "$"
// and the description of a PHP function as the hint of its name under the mouse.
//
// The lists of the functions and variables the document declares only grow while the frame
// lives: a name deleted from the text stays offered.

#include "DocumentNames.h"
#include "EditedSpan.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QStatusBar;
class TAutoCompletePopup;
class TClientSyntAnalyzer;
class TCustomSyntaxMemo;
class TEditorFrame;
class TImageList;
class TOrvishMain;
class TParamCompletion;
class TSyntAnalyzer;
class TSyntStyles;

class TFramePopups : public QObject {
    Q_OBJECT
public:
    // Images of ImageListfunctions and ImageListgetpost.
    enum : int { PhpFunctionImage = 0, VariableImage = 1, FunctionImage = 2 };
    enum : int { GetPostImage = 0 };
    // Styles of SyntStyles1.
    enum : int { BoldStyle = 0, PhpFunctionStyle = 1, FunctionStyle = 2, VariableStyle = 3 };

    // Made by AttachFramePopups; owned by the frame, the popups and their styles and images by
    // this object.
    TFramePopups(TEditorFrame *Frame, TOrvishMain *Main);
    ~TFramePopups() override;

    // The popups of a frame (null for a frame made without them).
    static TFramePopups *Of(const TEditorFrame *Frame);

    TParamCompletion *ParamCompletion1 = nullptr;
    TAutoCompletePopup *AutoCompletePopup1 = nullptr;
    TAutoCompletePopup *AutoCompletePopup2 = nullptr;
    TAutoCompletePopup *AutoCompletePopup3 = nullptr;
    TAutoCompletePopup *AutoCompletePopup4 = nullptr;
    TSyntStyles *SyntStyles1 = nullptr;
    TImageList *ImageListfunctions = nullptr;
    TImageList *ImageListgetpost = nullptr;
    // The status bar below the function list and its one panel.
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPanel = nullptr;

    // Opens the function list at the caret, prepared as the completion command prepares it;
    // false when there is nothing to show.
    bool ShowCompletion();

    // The handlers.
    void ParamCompletion1GetParams(const QString &FuncName);
    void AutoCompletePopup1Change();
    void AutoCompletePopup1GetAutoCompleteList();
    void AutoCompletePopup4GetAutoCompleteList();
    void EditorMasterGetTokenHint(int TokenIndex, QString &HintText);

private:
    void CreateStyles();
    void CreateImages();
    void CreateParamCompletion();
    void CreateFunctionPopup();
    void CreateGlobalsPopups();
    void CreateVariablePopup();

    TEditorFrame *FFrame;
    QPointer<TCustomSyntaxMemo> FMemo;
    QPointer<TOrvishMain> FMain;
    TGrowingNameList FFunctionNames{false};
    TGrowingNameList FVariableNames{true};
    // What the variable list's last walk read: a later showing walks only the tokens that an
    // edit, the analysis going further or the caret leaving a typed name can have changed.
    TEditedSpan *FVariableEdits = nullptr;
    const TClientSyntAnalyzer *FVariablesAnalyzer = nullptr;
    const TSyntAnalyzer *FVariablesLexer = nullptr;
    int FVariablesReached = -1; // the end of the last token it saw; -1: no walk yet
    int FVariablesTyping = 0;   // the caret offset it left out
};

// Gives a new frame its popups (called once by the main form for every frame it makes).
TFramePopups *AttachFramePopups(TEditorFrame *Frame, TOrvishMain &Main);
