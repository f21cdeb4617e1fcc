/*
 * Builds the two lexers in different ways: the expression lexer is the replace tools' lexer with
 * its styles adjusted, the grammar highlighter is read whole from the component text below. Inside
 * that text the parts refer to each other by name (styles, the end rule of a range) and by token
 * type number, so renaming a style or renumbering a type means changing each place that refers to
 * it.
 */
#include "vxSyntLexLexers.h"

#include "vxReplaceLexers.h"

#include "vxSyntAnalLexer.h"

#include "ComponentReader.h"

namespace {

const char GrammaHighlighter[] = R"LEXER(object GrammaHighlighter: TSyntAnalyzer
  Formats = <
    item
      DisplayName = 'Default'
    end
    item
      DisplayName = 'Marked block'
      Font.Color = clHighlightText
      BgColor = clHighlight
    end
    item
      DisplayName = 'Rule'
    end
    item
      DisplayName = 'Term'
      Font.Color = clBlue
      Font.Style = [fsBold]
    end
    item
      DisplayName = 'TermNoCase'
      Font.Color = clNavy
      Font.Style = [fsBold]
    end
    item
      DisplayName = 'Comment'
      Font.Color = clRed
    end
    item
      DisplayName = 'Symbol'
      Font.Color = clPurple
      Font.Style = [fsBold]
    end
    item
      DisplayName = 'Token type'
      Font.Color = clGreen
    end
    item
      DisplayName = 'Rule def'
      Font.Style = [fsBold]
    end
    item
      DisplayName = 'Cur rule'
      BgColor = 15794175
      FormatType = ftBackGround
    end>
  TokenRules = <
    item
      DisplayName = 'Comment 1'
      StyleName = 'Comment'
      Expression = '//.*'
    end
    item
      DisplayName = 'Comment 2'
      StyleName = 'Comment'
      Expression = '(?s)/\*.*?(\*/|\Z)'
    end
    item
      DisplayName = 'Term'
      StyleName = 'Term'
      TokenType = 1
      Expression = '".*?"'
    end
    item
      DisplayName = 'TermNoCase'
      StyleName = 'TermNoCase'
      TokenType = 2
      Expression = #39'.*?'#39
    end
    item
      DisplayName = 'Token rule'
      StyleName = 'Token type'
      TokenType = 7
      Expression = '<.*?(>|$)'
    end
    item
      DisplayName = 'Rule'
      StyleName = 'Rule'
      TokenType = 3
      Expression = '\w+'
    end
    item
      DisplayName = 'Equal'
      StyleName = 'Symbol'
      TokenType = 4
      Expression = '='
    end
    item
      DisplayName = 'Or'
      StyleName = 'Symbol'
      TokenType = 5
      Expression = '\|'
    end
    item
      DisplayName = 'Rule stop'
      StyleName = 'Symbol'
      TokenType = 6
      Expression = ';'
    end
    item
      DisplayName = 'Repeater'
      StyleName = 'Symbol'
      Expression = '[\*\?\+]'
    end
    item
      DisplayName = 'SubRule'
      StyleName = 'Symbol'
      TokenType = 8
      Expression = '[\(\)]'
    end>
  BlockRules = <
    item
      DisplayName = 'Rule def'
      StyleName = 'Rule def'
      BlockType = btTagDetect
      ConditionList = <
        item
          TokenTypes = 16
        end
        item
          TokenTypes = 8
        end>
      IdentIndex = 1
    end
    item
      DisplayName = 'Rule start'
      StyleName = 'Cur rule'
      ConditionList = <
        item
          TokenTypes = 16
        end
        item
          TokenTypes = 8
        end>
      BlockOffset = 1
      BlockEnd = 'Rule end'
      EndOfTextClose = True
      Highlight = True
      InvertColors = True
      DisplayInTree = False
      DynHighlight = dhRange
      HighlightPos = cpRange
      CollapseFmt = '%s1 ...'
      SelfClose = True
    end
    item
      DisplayName = 'Rule end'
      BlockType = btRangeEnd
      ConditionList = <
        item
          TokenTypes = 64
        end>
    end>
  SampleText.Strings = (
    '// The grammar of grammars: what a text in this editor is made of.'
    'skip = <Comment> ;'
    ''
    'root = rule* ;'
    ''
    '/* A rule names its branches and ends with a semicolon. */'
    'rule = <Rule> "=" branches ";" ;'
    ''
    'branches = item* ( "|" item* )* ;'
    ''
    'item = ( <Term> | <TermNoCase> | <Token rule ref.> | <Rule> | "(" branches ")" )'
    '       ( "*" | "+" | "?" )? ;')
  TokenTypeNames.Strings = (
    'Comment'
    'Term'
    'TermNoCase'
    'Rule'
    'Equal'
    'Or'
    'Stop'
    'Token rule ref.'
    'SubRule')
  MarkedBlockStyle = 'Marked block'
  DefaultStyleName = 'Default'
end
)LEXER";

} // namespace

// Works on the lexer CreateRegExprLexer has just returned, so the changes to its styles stay with
// this instance.
TSyntAnalyzer *CreateRegExprEditLexer(QObject *Owner)
{
    TSyntAnalyzer *lexer = CreateRegExprLexer(Owner);
    lexer->setObjectName(QStringLiteral("RegExprEditLexer"));
    TStylesCollection *styles = lexer->Formats();
    // Runs backwards because Delete moves the later styles down: removing index 3 of 5 shifts
    // index 4 to 3, which has already been looked at.
    for (int i = styles->Count() - 1; i >= 0; --i)
        if (styles->GetItems(i)->DisplayName() == QStringLiteral("Default1"))
            styles->Delete(i);
    // The default style is chosen by name, so a style called "Default" has to be among those left
    // by the loop.
    lexer->SetDefaultStyleName(QStringLiteral("Default"));
    return lexer;
}

// Creates an empty lexer first and lets the reader fill in its styles, rules, sample text and
// token type names from the component text.
TSyntAnalyzer *CreateGrammaHighlighter(QObject *Owner)
{
    auto *lexer = new TSyntAnalyzer(Owner);
    // The view ends at the terminating zero of the array, so the text must not contain a zero
    // character.
    platform::ReadComponentText(lexer, QByteArrayView(GrammaHighlighter), platform::TReadOptions{lexer, nullptr, {}});
    return lexer;
}
