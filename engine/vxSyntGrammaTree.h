#pragma once
// What the grammar matcher walks and what it builds.
//
// TTokenHolder       - a token sequence: count, type number and text of each token. The
//                      analysis results implement it.
// TParserNode        - a node of a parse tree, covering a run of token indexes.
// TParserBranchNode  - the rule branch that matched, with one child per item match.
// TParserTermNode    - one token matched by a term or token-type item.
//
// Matching runs backwards through the text, so a branch node keeps its children in the order
// they were matched: the first child covers the latest tokens.

#include <QString>

#include <memory>
#include <vector>

class TParserRuleBranch;
class TParserRuleItem;

class TTokenHolder {
public:
    virtual ~TTokenHolder() = default;

    virtual int GetTokenCount() const = 0;
    // The token's type number.
    virtual int GetTokenType(int Index) const = 0;
    // The token's text.
    virtual QString GetTokenStr(int Index) const = 0;
};

class TParserNode {
public:
    virtual ~TParserNode() = default;

    virtual int GetCount() const = 0;
    virtual TParserNode *GetNodes(int Index) const = 0;
    // The earliest and the latest token index the node covers; -1 when it covers none.
    virtual int FirstTokenIndex() const = 0;
    virtual int LastTokenIndex() const = 0;
};

class TParserBranchNode : public TParserNode {
public:
    explicit TParserBranchNode(const TParserRuleBranch *ABranch) : FBranch(ABranch) {}

    const TParserRuleBranch *Branch() const { return FBranch; }

    int GetCount() const override { return int(FNodes.size()); }
    TParserNode *GetNodes(int Index) const override { return FNodes.at(std::size_t(Index)).get(); }
    // Children that cover no token (an optional group that matched nothing) are passed over.
    int FirstTokenIndex() const override;
    int LastTokenIndex() const override;

    void Add(std::unique_ptr<TParserNode> Node) { FNodes.push_back(std::move(Node)); }

private:
    const TParserRuleBranch *FBranch;
    std::vector<std::unique_ptr<TParserNode>> FNodes;
};

class TParserTermNode : public TParserNode {
public:
    TParserTermNode(const TParserRuleItem *AItem, int ATokenIndex) : FItem(AItem), FTokenIndex(ATokenIndex) {}

    const TParserRuleItem *Item() const { return FItem; }
    int TokenIndex() const { return FTokenIndex; }

    int GetCount() const override { return 0; }
    TParserNode *GetNodes(int) const override { return nullptr; }
    int FirstTokenIndex() const override { return FTokenIndex; }
    int LastTokenIndex() const override { return FTokenIndex; }

private:
    const TParserRuleItem *FItem;
    int FTokenIndex;
};
