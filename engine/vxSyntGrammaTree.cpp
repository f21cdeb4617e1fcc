/*
 * Finds the token range of a branch from its children: stored latest first, they give the earliest
 * index from the back, the latest from the front.
 */
#include "vxSyntGrammaTree.h"

int TParserBranchNode::FirstTokenIndex() const
{
    for (auto it = FNodes.rbegin(); it != FNodes.rend(); ++it) {
        const int index = (*it)->FirstTokenIndex();
        if (index != -1)
            return index;
    }
    return -1;
}

int TParserBranchNode::LastTokenIndex() const
{
    for (const auto &node : FNodes) {
        const int index = node->LastTokenIndex();
        if (index != -1)
            return index;
    }
    return -1;
}
