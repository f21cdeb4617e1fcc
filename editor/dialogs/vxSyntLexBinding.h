#pragma once
// Controls bound to properties of the object a dialog page edits (a lexer, a rule, a pen), so that
// a page's table of controls is data: the control, the property name, and when the control writes.
//
//   AtOnce    - every change of the control writes (check boxes, lists).
//   OnLeave   - the control writes when it loses the focus (or Return is pressed) after a change.
//   OnCommit  - the control writes only when the dialog stores its pending fields.
//
// Show() fills the controls from the object under the updating flag, during which no control
// writes. A number edit holding text that is not a decimal integer reports the conversion error
// when it writes and leaves the property as it was.

#include <QList>
#include <QObject>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

enum class TWriteMoment { AtOnce, OnLeave, OnCommit };

class TPropertyBindings : public QObject {
    Q_OBJECT
public:
    // The object the controls edit now; null while there is none (nothing is shown or written).
    using TSource = std::function<QObject *()>;
    TPropertyBindings(QObject *Parent, TSource Source);

    // A string property in a line edit.
    void Text(QLineEdit *Edit, const char *Property, TWriteMoment When);
    // An integer property as decimal text; with EmptyIsZero, 0 shows empty and empty stores 0.
    void Number(QLineEdit *Edit, const char *Property, TWriteMoment When, bool EmptyIsZero = false);
    void Check(QCheckBox *Box, const char *Property, TWriteMoment When);
    // An integer or enumeration property as the entry index plus Offset; a value without an
    // entry selects none.
    void Choice(QComboBox *Combo, const char *Property, TWriteMoment When, int Offset = 0);
    // Any other control: Show fills it, Store writes it; Changed is the signal owner's hook that
    // an AtOnce binding connects to (the caller connects the control's signal to the returned
    // function).
    std::function<void()> Custom(QWidget *Control, TWriteMoment When, std::function<void()> Show,
                                 std::function<void()> Store, std::function<bool()> Modified = {});

    bool Updating() const { return FUpdating > 0; }
    // Runs Fill with the updating flag set.
    void Filling(const std::function<void()> &Fill);
    // Fills every control from the object.
    void Show();
    // Fills only these of the bound controls (after a list's entries were rebuilt).
    void ShowControls(const QList<QWidget *> &Controls);
    // Writes the OnCommit controls, and the OnLeave ones that were changed and not yet left.
    // A conversion error raises Exception (nothing of the failed control is written).
    void StorePending();

    // After a control wrote its property.
    std::function<void(QWidget *Control)> OnWritten;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    struct TBinding {
        QWidget *Control;
        TWriteMoment When;
        std::function<void()> Show;
        std::function<void()> Store;    // may raise
        std::function<bool()> Modified; // empty: always counts as changed
    };
    TBinding &Add(QWidget *Control, TWriteMoment When, std::function<void()> Show, std::function<void()> Store,
                  std::function<bool()> Modified);
    // Writes one control when there is an object and no filling; a conversion error is shown.
    void Write(TBinding &Binding);
    QObject *Object() const { return FSource ? FSource() : nullptr; }

    TSource FSource;
    QList<TBinding> FBindings;
    int FUpdating = 0;
};
