/*
 * Ties edit controls to named Qt properties of one object, looked up through the meta-object
 * system. Each binding holds closures that show the property, store the control's value and, for
 * some, tell whether the user changed it. Show fills the controls; afterwards values travel back
 * through Write, from change signals or the event filter, or through StorePending for those that
 * wait. An update counter shared by these paths keeps filling a control from being taken for an
 * edit.
 */
#include "vxSyntLexBinding.h"

#include "vxEventGuard.h"
#include "vxSysDialogs.h"

#include "Exception.h"
#include "Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QVariant>

namespace {

// An unknown name gives an invalid QMetaProperty: reading it yields an empty QVariant and writing
// it does nothing, so a misspelt name raises no error.
QMetaProperty PropertyOf(const QObject *Object, const char *Name)
{
    const QMetaObject *meta = Object->metaObject();
    return meta->property(meta->indexOfProperty(Name));
}

QVariant ReadProperty(const QObject *Object, const char *Name) { return PropertyOf(Object, Name).read(Object); }

void WriteProperty(QObject *Object, const char *Name, const QVariant &Value)
{
    // An enumeration takes its integer value.
    PropertyOf(Object, Name).write(Object, Value);
}

} // namespace

TPropertyBindings::TPropertyBindings(QObject *Parent, TSource Source) : QObject(Parent), FSource(std::move(Source)) {}

TPropertyBindings::TBinding &TPropertyBindings::Add(QWidget *Control, TWriteMoment When, std::function<void()> Show,
                                                    std::function<void()> Store, std::function<bool()> Modified)
{
    FBindings.append(TBinding{Control, When, std::move(Show), std::move(Store), std::move(Modified)});
    if (When == TWriteMoment::OnLeave)
        Control->installEventFilter(this);
    return FBindings.last();
}

// Property is captured as a bare pointer, so the string must outlive the binding; a literal does.
void TPropertyBindings::Text(QLineEdit *Edit, const char *Property, TWriteMoment When)
{
    Add(
        Edit, When,
        [this, Edit, Property] {
            Edit->setText(ReadProperty(Object(), Property).toString());
            Edit->setModified(false);
        },
        [this, Edit, Property] {
            WriteProperty(Object(), Property, Edit->text());
            Edit->setModified(false);
        },
        [Edit] { return Edit->isModified(); });
    // The handler keeps the binding's position, not a reference, because a later Add may move the
    // elements. Bindings must therefore not be removed or reordered.
    if (When == TWriteMoment::AtOnce)
        connect(Edit, &QLineEdit::textEdited, this, [this, n = FBindings.size() - 1] { Write(FBindings[n]); });
}

void TPropertyBindings::Number(QLineEdit *Edit, const char *Property, TWriteMoment When, bool EmptyIsZero)
{
    Add(
        Edit, When,
        [this, Edit, Property, EmptyIsZero] {
            const int value = ReadProperty(Object(), Property).toInt();
            Edit->setText(EmptyIsZero && value == 0 ? QString() : QString::number(value));
            Edit->setModified(false);
        },
        [this, Edit, Property, EmptyIsZero] {
            int value = 0;
            // With EmptyIsZero, blank text skips the conversion and stores the initial 0. Other
            // text that is no integer throws before the property is touched.
            if (!(EmptyIsZero && Edit->text().trimmed().isEmpty()) && !TryStrToInt(Edit->text(), value))
                throw Exception(InvalidIntegerMessage(Edit->text()));
            WriteProperty(Object(), Property, value);
            Edit->setModified(false);
        },
        [Edit] { return Edit->isModified(); });
}

void TPropertyBindings::Check(QCheckBox *Box, const char *Property, TWriteMoment When)
{
    Add(
        Box, When, [this, Box, Property] { Box->setChecked(ReadProperty(Object(), Property).toBool()); },
        [this, Box, Property] { WriteProperty(Object(), Property, Box->isChecked()); }, {});
    // Unlike textEdited, toggled also fires when Show calls setChecked; the Updating check in
    // Write stops that echo.
    if (When == TWriteMoment::AtOnce)
        connect(Box, &QCheckBox::toggled, this, [this, n = FBindings.size() - 1] { Write(FBindings[n]); });
}

void TPropertyBindings::Choice(QComboBox *Combo, const char *Property, TWriteMoment When, int Offset)
{
    Add(
        Combo, When,
        [this, Combo, Property, Offset] {
            // Offset is the property value of the first entry: with Offset 1, value 3 selects
            // index 2. A value outside the list clears the selection, and Store then leaves the
            // property alone.
            const int index = ReadProperty(Object(), Property).toInt() - Offset;
            Combo->setCurrentIndex(index >= 0 && index < Combo->count() ? index : -1);
        },
        [this, Combo, Property, Offset] {
            if (Combo->currentIndex() >= 0)
                WriteProperty(Object(), Property, Combo->currentIndex() + Offset);
        },
        {});
    if (When == TWriteMoment::AtOnce)
        connect(Combo, &QComboBox::currentIndexChanged, this, [this, n = FBindings.size() - 1] { Write(FBindings[n]); });
}

// No signal is connected here; the caller runs the returned function when the control changes.
std::function<void()> TPropertyBindings::Custom(QWidget *Control, TWriteMoment When, std::function<void()> Show,
                                                std::function<void()> Store, std::function<bool()> Modified)
{
    Add(Control, When, std::move(Show), std::move(Store), std::move(Modified));
    return [this, n = FBindings.size() - 1] { Write(FBindings[n]); };
}

void TPropertyBindings::Filling(const std::function<void()> &Fill)
{
    // A counter rather than a flag, so that a nested fill does not end the outer one. It is
    // restored on an exception too, or later edits would be ignored.
    ++FUpdating;
    try {
        Fill();
    } catch (...) {
        --FUpdating;
        throw;
    }
    --FUpdating;
}

void TPropertyBindings::Show()
{
    if (!Object())
        return;
    Filling([this] {
        for (TBinding &binding : FBindings)
            binding.Show();
    });
}

void TPropertyBindings::ShowControls(const QList<QWidget *> &Controls)
{
    if (!Object())
        return;
    Filling([&] {
        for (TBinding &binding : FBindings)
            if (Controls.contains(binding.Control))
                binding.Show();
    });
}

void TPropertyBindings::StorePending()
{
    if (!Object())
        return;
    for (TBinding &binding : FBindings) {
        // OnCommit bindings are stored even when unchanged, OnLeave ones only if they report a
        // change. An exception from Store reaches the caller, with the earlier bindings already
        // written.
        const bool pending = binding.When == TWriteMoment::OnCommit
            || (binding.When == TWriteMoment::OnLeave && binding.Modified && binding.Modified());
        if (!pending)
            continue;
        binding.Store();
        if (OnWritten)
            OnWritten(binding.Control);
    }
}

void TPropertyBindings::Write(TBinding &Binding)
{
    if (Updating() || !Object())
        return;
    if (Binding.Modified && !Binding.Modified())
        return;
    try {
        Binding.Store();
    } catch (const Exception &e) {
        // The property keeps its value; the control shows it again.
        Filling(Binding.Show);
        platform::Prompts().MessageDlg(e.Message(), mtError, mbOK);
        return;
    }
    if (OnWritten)
        OnWritten(Binding.Control);
}

bool TPropertyBindings::eventFilter(QObject *Watched, QEvent *Event)
{
    return GuardedFilter("lexer property field", [&] {
        // Enter stores a line edit's value like leaving it does. The store clears the modified
        // flag, so the later FocusOut writes nothing more.
        const bool leaving = Event->type() == QEvent::FocusOut
            || (Event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(Watched)
                && (static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Return
                    || static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Enter));
        if (leaving) {
            for (TBinding &binding : FBindings)
                if (binding.Control == Watched && binding.When == TWriteMoment::OnLeave) {
                    Write(binding);
                    break;
                }
        }
        return QObject::eventFilter(Watched, Event);
    });
}
