#pragma once
// IParserResultsOwner: what analysis results need of the lexer they are made for, so that the
// results do not depend on the lexer's whole description: to be among its clients while they live
// (the lexer resets them when its description changes and forgets them when it goes), and the
// names of its lexers for the results' log. The lexer implements it.

#include <QString>

class TParserResults;
class TSyntAnalyzer;

class IParserResultsOwner {
public:
    // The lexer itself.
    virtual TSyntAnalyzer *ResultsLexer() = 0;
    virtual void AddClient(TParserResults *Client) = 0;
    virtual void RemoveClient(TParserResults *Client) = 0;
    // How Lexer (this one or a sub-lexer it reaches) is named in a log line.
    virtual QString LexerLogName(const TSyntAnalyzer *Lexer) const = 0;

protected:
    ~IParserResultsOwner() = default;
};
