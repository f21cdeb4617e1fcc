#pragma once
// The PHP styler of the code lists (AdvPHPMemoStyler1 on the main window): the colours, keyword
// groups, quotes, symbols and comments its blocks are painted with, and the hint and completion
// lists it carries as data. Highlight splits one line of a block into styled runs.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

struct TStylerFormat {
    QColor Color = Qt::black;
    QColor Background = Qt::white;
    bool Bold = false;
    bool Italic = false;
    bool operator==(const TStylerFormat &) const = default;
};

// Words matched without regard to case.
struct TStylerKeywordGroup {
    QString Name;
    TStylerFormat Format;
    QStringList Keywords;
};

// A text from Open to Close on one line, both included.
struct TStylerBracket {
    QString Name;
    TStylerFormat Format;
    QChar Open;
    QChar Close;
};

struct TStylerSymbols {
    QString Name;
    TStylerFormat Format;
    QString Symbols;
};

struct TStylerCompletion {
    QString Text;
    int Image = 5;
};

// A styled stretch of a line; what no run covers is plain text.
struct TStylerRun {
    int Start = 0;
    int Length = 0;
    TStylerFormat Format;
};

class TAdvPHPMemoStyler {
public:
    TAdvPHPMemoStyler();

    QString Description;
    QString StylerName;
    QString Extensions;
    QString BlockStart;
    QString BlockEnd;
    QString LineComment;
    QString MultiCommentLeft;
    QString MultiCommentRight;
    TStylerFormat PlainStyle;
    TStylerFormat CommentStyle;
    TStylerFormat NumberStyle;
    QList<TStylerKeywordGroup> KeywordGroups;
    QList<TStylerBracket> Brackets;
    TStylerSymbols Symbols;
    QStringList HintParameter;
    QList<TStylerCompletion> AutoCompletion;

    // The runs of Line in order. InComment tells whether the line starts inside a multi-line
    // comment and answers whether the next one does.
    QList<TStylerRun> Highlight(QStringView Line, bool &InComment) const;
};
