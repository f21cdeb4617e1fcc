#pragma once
// The file-type choices of the file lists and the one mask matcher they all use.
//
// Local lists (Local disc, Computer) offer thirteen choices, each one mask string with the masks
// separated by ";"; they compare names ignoring case. The remote list offers nine choices, each a
// list of masks, compared case-sensitively as the server's names are.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

// One choice of a local filter box.
struct TLocalFileChoice {
    const char *Caption;
    const char *Filter; // masks separated by ";"
};

// One choice of the remote filter box.
struct TRemoteFileChoice {
    const char *Caption;
    std::span<const char *const> Masks;
};

std::span<const TLocalFileChoice> LocalFileChoices();
std::span<const TRemoteFileChoice> RemoteFileChoices();

// The choice every local list starts with (all supported files) and the remote one (all files).
inline constexpr int kLocalStartChoice = 0;
inline constexpr int kRemoteStartChoice = 8;

// "*" stands for any run of characters, "?" for exactly one, every other character for itself.
// "*.*" matches every name, those without a dot too.
bool MatchesMask(QStringView Name, QStringView Mask, Qt::CaseSensitivity Case);
// True when Name matches one of Masks; an empty list matches every name.
bool MatchesAnyMask(QStringView Name, const QStringList &Masks, Qt::CaseSensitivity Case);
// "*.php; *.inc;" -> {"*.php", "*.inc"}: blanks around masks and empty masks dropped.
QStringList SplitMasks(const QString &Filter);
