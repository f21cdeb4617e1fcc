#pragma once
// Thin widgets for the options dialog and the main window that carry the property names the
// settings file keys use ("cbPort.ItemIndex", "ColorBox1.Selected", "Button1.Font"), so that the
// property manager stores them under exactly those keys.

#include "TColor.h"
#include "TFont.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

// A drop-down list whose selected item is also "ItemIndex".
class TOptionComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
public:
    explicit TOptionComboBox(QWidget *Parent = nullptr) : QComboBox(Parent) {}
    int ItemIndex() const { return currentIndex(); }
    // An index outside the items selects nothing (-1), as an empty choice does.
    void SetItemIndex(int Value) { setCurrentIndex(Value >= 0 && Value < count() ? Value : -1); }
};

// Check boxes, radio buttons, edits, spin edits and group boxes whose state is "Checked", "Text",
// "Value" and "Enabled" as the settings file names it.
class TOptionCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
public:
    explicit TOptionCheckBox(const QString &Caption, QWidget *Parent = nullptr) : QCheckBox(Caption, Parent) {}
};

class TOptionRadioButton : public QRadioButton {
    Q_OBJECT
    Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
public:
    explicit TOptionRadioButton(const QString &Caption, QWidget *Parent = nullptr) : QRadioButton(Caption, Parent) {}
};

class TOptionEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    explicit TOptionEdit(QWidget *Parent = nullptr) : QLineEdit(Parent) {}
};

class TOptionSpinEdit : public QSpinBox {
    Q_OBJECT
    Q_PROPERTY(int Value READ value WRITE setValue)
public:
    explicit TOptionSpinEdit(QWidget *Parent = nullptr) : QSpinBox(Parent) {}
};

class TOptionGroupBox : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
public:
    explicit TOptionGroupBox(const QString &Caption, QWidget *Parent = nullptr) : QGroupBox(Caption, Parent) {}
};

// A button showing a colour; a click asks for another through the prompts service.
class TColorButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(TColor Selected READ Selected WRITE SetSelected)
public:
    explicit TColorButton(QWidget *Parent = nullptr);
    TColor Selected() const { return FSelected; }
    void SetSelected(TColor Value);

signals:
    void Changed();

private:
    void Choose();
    TColor FSelected = clBlack;
};

// A button whose own font is the value it holds; a click asks for another font through the
// prompts service and copies the choice back.
class TFontButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(TFont *Font READ Font WRITE SetFont)
public:
    explicit TFontButton(const QString &Caption, QWidget *Parent = nullptr);
    TFont *Font() const { return FFont; }
    void SetFont(TFont *Value);
    // Asks for a font (the dialog's Button1Click); true when one was chosen.
    bool Choose();

private:
    void ShowFont();
    TFont *FFont;
};
