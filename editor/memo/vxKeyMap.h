#pragma once
// Key mapping: the editor's table of commands and the keys bound to them.
//
// TKeyQueue        - the last few keys pressed in one editor control, newest first; keys expire.
// TKeyDef          - one key of a keystroke, optionally matching whatever Shift/Ctrl/Alt it has.
// TKeyStroke       - one key, or a chord of several keys pressed one after the other.
// TvxCommandItem   - one editor command: number, caption, category, description, keystrokes.
// TvxCommandItems  - the commands in table order, with an index by command number.
// TSyntKeyMapping  - turns the key queue into a command number; offers every command to its
//                    OnExecuteCommand handler first; keeps the user's bindings as AsString text.
// DefaultKeyMapping - the process-wide mapping filled from the default command table.
//
// A keystroke matches the most recent keys of the queue; among all matching items the longest
// match wins and, on equal lengths, the earlier item. Finding a command leaves the queue as it is.
//
// A whole keystroke passed as one 32-bit chord value holds the first key in the low 16 bits and
// the second in the high 16 bits; a zero half is skipped and 0 means no keystroke.

#include "Collections.h"
#include "ComponentReader.h"
#include "Keys.h"
#include "Methods.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

class TSortedList;
class TSyntKeyMapping;
class TvxCommandItem;

// ---------------------------------------------------------------------------------------------
// The key queue.

class TKeyQueue : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int MaxInterval READ MaxInterval WRITE SetMaxInterval)
    Q_PROPERTY(int MaxQueueSize READ MaxQueueSize WRITE SetMaxQueueSize)
    Q_CLASSINFO("default:MaxInterval", "1000")
    Q_CLASSINFO("default:MaxQueueSize", "3")
public:
    explicit TKeyQueue(QObject *Owner = nullptr) : TPersistent(Owner) {}

    // Pushes ShortCut as the newest key. When more than MaxInterval milliseconds have passed
    // since the previous key (0: never), the queue is emptied first.
    void Add(TShortCut ShortCut);
    void Clear() { FKeys.clear(); }
    int Count() const { return int(FKeys.size()); }
    // Index 0 is the newest key; raises EListError outside 0..Count-1.
    TShortCut Keys(int Index) const;

    int MaxInterval() const { return FMaxInterval; }
    void SetMaxInterval(int Value) { FMaxInterval = Value; }
    int MaxQueueSize() const { return FMaxQueueSize; }
    // Raises Exception "MaxQueueSize should be greater 1" below 1 and keeps the value it had.
    void SetMaxQueueSize(int Value);

    // Copies MaxInterval and MaxQueueSize, not the keys.
    void Assign(const TPersistent *Source) override;

private:
    std::vector<TShortCut> FKeys; // newest first
    std::uint32_t FLastTick = 0;
    int FMaxInterval = 1000;
    int FMaxQueueSize = 3;
};

// ---------------------------------------------------------------------------------------------
// Keystrokes.

class TKeyDef : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(TShortCut ShortCut READ ShortCut WRITE SetShortCut)
    Q_PROPERTY(bool OptionalControlKeys READ OptionalControlKeys WRITE SetOptionalControlKeys)
    Q_CLASSINFO("default:OptionalControlKeys", "False")
public:
    explicit TKeyDef(TCollection *Collection = nullptr) : TCollectionItem(Collection) {}

    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    // This key matches whatever Shift, Ctrl and Alt it is pressed with.
    bool OptionalControlKeys() const { return FOptionalControlKeys; }
    void SetOptionalControlKeys(bool Value);

    // Loose (or OptionalControlKeys) compares the keys without their modifiers.
    bool Matches(TShortCut Key, bool Loose) const
    {
        if (Loose || FOptionalControlKeys)
            return (Key & scKeyMask) == (FShortCut & scKeyMask);
        return Key == FShortCut;
    }
    bool SameKey(const TKeyDef &Other) const
    {
        return FShortCut == Other.FShortCut && FOptionalControlKeys == Other.FOptionalControlKeys;
    }

    // The shortcut's text, e.g. "Ctrl+K".
    QString DisplayName() const override;
    void Assign(const TPersistent *Source) override;

private:
    TShortCut FShortCut = 0;
    bool FOptionalControlKeys = false;
};

class TKeyDefs : public TCollection {
    Q_OBJECT
public:
    explicit TKeyDefs(QObject *Owner = nullptr) : TCollection(ItemClassOf<TKeyDef>(), Owner) {}
    TKeyDef *GetItem(int Index) const { return ItemOf<TKeyDef>(this, Index); }
    TKeyDef *Add() { return static_cast<TKeyDef *>(TCollection::Add()); }
};

class TKeyStroke : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(TKeyDefs *KeyDefs READ KeyDefs WRITE SetKeyDefs)
public:
    explicit TKeyStroke(TCollection *Collection = nullptr);

    // One key def is a single key; several are a chord in the order pressed.
    TKeyDefs *KeyDefs() const { return FKeyDefs; }
    void SetKeyDefs(TKeyDefs *Value) { FKeyDefs->Assign(Value); }

    // Whether the newest keys of Queue are this keystroke. With UseFirstControlKeys every key
    // after the first compares without its modifiers.
    bool Matches(const TKeyQueue &Queue, bool UseFirstControlKeys) const;
    // Same number of keys, each with the same shortcut and the same OptionalControlKeys.
    bool SameKeys(const TKeyStroke &Other) const;

    // The keys' texts joined by " · ", e.g. "Ctrl+K · B".
    QString DisplayName() const override;
    void Assign(const TPersistent *Source) override;

private:
    TKeyDefs *FKeyDefs;
};

class TKeyStrokes : public TCollection {
    Q_OBJECT
public:
    explicit TKeyStrokes(QObject *Owner = nullptr) : TCollection(ItemClassOf<TKeyStroke>(), Owner) {}
    TKeyStroke *GetItem(int Index) const { return ItemOf<TKeyStroke>(this, Index); }
    TKeyStroke *Add() { return static_cast<TKeyStroke *>(TCollection::Add()); }
    // Appends the keystroke of a 32-bit chord value (first key low, second key high); nothing for 0.
    void AddChord(std::uint32_t Value);
};

// The display name of a chord value: "Ctrl+K · B"; empty for 0.
QString ChordToText(std::uint32_t Value);

// ---------------------------------------------------------------------------------------------
// Commands.

class TvxCommandItem : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(int Command READ Command WRITE SetCommand)
    Q_PROPERTY(TKeyStrokes *KeyStrokes READ KeyStrokes WRITE SetKeyStrokes)
    Q_PROPERTY(bool Customizable READ Customizable WRITE SetCustomizable)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Category READ Category WRITE SetCategory)
    Q_PROPERTY(QString DisplayName READ DisplayName WRITE SetDisplayName)
    Q_CLASSINFO("default:Customizable", "True")
public:
    explicit TvxCommandItem(TCollection *Collection = nullptr);

    // The command number; 0 means none.
    int Command() const { return FCommand; }
    void SetCommand(int Value);
    TKeyStrokes *KeyStrokes() const { return FKeyStrokes; }
    void SetKeyStrokes(TKeyStrokes *Value) { FKeyStrokes->Assign(Value); }
    // False hides the command from the key mapping editor.
    bool Customizable() const { return FCustomizable; }
    void SetCustomizable(bool Value) { FCustomizable = Value; }
    // The menu caption with its "&" accelerator.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    // Empty means no category.
    QString Category() const { return FCategory; }
    void SetCategory(const QString &Value);
    // The description the key mapping editor lists.
    QString DisplayName() const override { return FDisplayName; }
    void SetDisplayName(const QString &Value) override { FDisplayName = Value; }

    // The greatest number of keys among the keystrokes that match Queue; 0 when none does.
    int MatchLength(const TKeyQueue &Queue, bool UseFirstControlKeys) const;
    // The first key of the first keystroke, 0 when there is none: the shortcut actions show.
    TShortCut GetShortCut() const;

    // Copies all six properties, the keystrokes deeply.
    void Assign(const TPersistent *Source) override;

private:
    int FCommand = 0;
    TKeyStrokes *FKeyStrokes;
    bool FCustomizable = true;
    QString FCaption;
    QString FCategory;
    QString FDisplayName;
};

class TvxCommandItems : public TCollection {
    Q_OBJECT
public:
    explicit TvxCommandItems(QObject *Owner = nullptr);
    ~TvxCommandItems() override;

    TvxCommandItem *GetItem(int Index) const { return ItemOf<TvxCommandItem>(this, Index); }
    TvxCommandItem *Add() { return static_cast<TvxCommandItem *>(TCollection::Add()); }
    // The item of a command number (the first in table order when several share it), or null.
    // The index behind it is built on the first lookup after any change.
    TvxCommandItem *FindCommand(int Command) const;

protected:
    void Update(TCollectionItem *Item) override;

private:
    mutable std::unique_ptr<TSortedList> FIndex;
};

// ---------------------------------------------------------------------------------------------
// The key mapping.

// The handler of OnExecuteCommand; setting Handled keeps the command from running.
using TExecuteCommandProc = void(QObject *Sender, int Command, const QVariant &Data, bool &Handled);

// Raised by CheckDuplicates: Item holds the keystroke KeyStrokeIndex that an earlier keystroke
// already has. Message: Command "<description>" has duplicated keystroke "<keystroke>".
class EDuplicateKeyStroke : public Exception {
public:
    EDuplicateKeyStroke(TvxCommandItem *AItem, int AKeyStrokeIndex);
    TvxCommandItem *Item;
    int KeyStrokeIndex;
};

class TSyntKeyMapping : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString AsString READ AsString WRITE SetAsString STORED false)
    Q_PROPERTY(TvxCommandItems *Items READ Items WRITE SetItems)
    Q_PROPERTY(bool UseFirstControlKeys READ UseFirstControlKeys WRITE SetUseFirstControlKeys)
    Q_PROPERTY(TMethod OnExecuteCommand READ OnExecuteCommand WRITE SetOnExecuteCommand)
    Q_CLASSINFO("default:UseFirstControlKeys", "False")
public:
    explicit TSyntKeyMapping(QObject *AOwner = nullptr);

    // The bindings of every item whose command is not 0, as upper-case hex digits of
    // little-endian 32-bit integers: Command, K keystrokes, then per keystroke N keys and the N
    // shortcut values. Captions, categories, descriptions, Customizable and OptionalControlKeys
    // are not carried.
    QString AsString() const;
    // Gives the named items the keystrokes of such a text; items it does not name keep theirs and
    // records of unknown commands are skipped. A text shorter than 2 characters changes nothing,
    // an odd last digit is ignored. The whole text is read before anything changes: a text that
    // is not such a record list (a non-hex digit, a record cut short, a count larger than what
    // is left) raises platform::EReadError and leaves the mapping as it was.
    void SetAsString(const QString &Value);

    TvxCommandItems *Items() const { return FItems; }
    void SetItems(TvxCommandItems *Value) { FItems->Assign(Value); }
    // Keys of a chord after the first match without regard to Shift, Ctrl and Alt.
    bool UseFirstControlKeys() const { return FUseFirstControlKeys; }
    void SetUseFirstControlKeys(bool Value) { FUseFirstControlKeys = Value; }
    TMethod OnExecuteCommand() const { return FOnExecuteCommand; }
    void SetOnExecuteCommand(const TMethod &Value) { FOnExecuteCommand = Value; }

    // Appends one item. ShortCut1 = -1 makes it not customizable and gives it no keystroke;
    // otherwise ShortCut1 and ShortCut2 are chord values (0 adds nothing).
    TvxCommandItem *AddCommand(int Command, const QString &Category, const QString &Caption,
                               const QString &DisplayName, int ShortCut1, int ShortCut2 = 0);
    // The item of a command number, or null.
    TvxCommandItem *FindCommand(int Command) const { return FItems->FindCommand(Command); }
    // The item whose keystroke matches the most recent keys of Queue, or null.
    TvxCommandItem *FindItemByKeys(const TKeyQueue &Queue) const;
    // Its command number, 0 when no keystroke matches.
    int GetCommandByKeys(const TKeyQueue &Queue) const;
    // Raises EDuplicateKeyStroke for the first keystroke that an earlier one already has
    // (the later of the two in table order); a prefix of a chord is not a duplicate.
    void CheckDuplicates() const;

    // Offers a command to OnExecuteCommand before it runs; true means it was handled and must
    // not run.
    virtual bool DoExecuteCommand(QObject *Sender, int Command, const QVariant &Data = QVariant());

    // Copies Items and UseFirstControlKeys (not the handler).
    void Assign(const TPersistent *Source) override;

    // Lets the user edit a copy in the key mapping editor; on OK the copy is assigned back and
    // the answer is true.
    bool Customize();

private:
    TvxCommandItems *FItems;
    bool FUseFirstControlKeys = false;
    TMethod FOnExecuteCommand;
};

// Appends the default command table (199 commands in 18 categories) to Mapping's items, in table
// order; the items already there stay.
void FillDefaultKeyMapping(TSyntKeyMapping *Mapping);

// The process-wide mapping holding the default table: made on the first call, kept to the end of
// the program; serves every editor control without a mapping of its own.
TSyntKeyMapping *DefaultKeyMapping();
