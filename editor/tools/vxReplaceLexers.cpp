#include "vxReplaceLexers.h"

#include "vxSyntAnalLexer.h"

#include "ComponentReader.h"

namespace {

TSyntAnalyzer *FromText(QObject *Owner, const char *Text)
{
    auto *lexer = new TSyntAnalyzer(Owner);
    platform::ReadComponentText(lexer, QByteArrayView(Text), platform::TReadOptions{lexer, nullptr, {}});
    return lexer;
}

const char AutoReplaceLexer[] = R"(object AutoReplaceLexer: TSyntAnalyzer
  Formats = <
    item
      DisplayName = 'Default'
      Font.Name = 'Courier New'
      FormatType = ftCustomFont
    end
    item
      DisplayName = 'Marked block'
      Font.Color = clHighlightText
      BgColor = clHighlight
    end
    item
      DisplayName = 'Delimiter'
      Font.Color = clMaroon
      Font.Height = -16
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      FormatType = ftCustomFont
    end
    item
      DisplayName = 'WordStr'
      Font.Color = clRed
      Font.Style = [fsUnderline]
    end
    item
      DisplayName = 'ReplaceStr'
      Font.Color = clActiveCaption
    end>
  TokenRules = <
    item
      DisplayName = 'Delimiter'
      StyleName = 'Delimiter'
      TokenType = 1
      Expression = '='
    end
    item
      DisplayName = 'WordStr'
      StyleName = 'WordStr'
      Expression = '^\w*'
    end
    item
      DisplayName = 'ReplaceStr'
      StyleName = 'ReplaceStr'
      TokenType = 2
      Expression = '.*$'
    end>
  TokenTypeNames.Strings = (
    'WordSttr'
    'Delimiter'
    'ReplaceStr')
  MarkedBlockStyle = 'Marked block'
  DefaultStyleName = 'Default'
end
)";

const char RegExprLexer[] = R"(object RegExprLexer: TSyntAnalyzer
  Formats = <
    item
      DisplayName = 'Default1'
    end
    item
      DisplayName = 'Default'
    end
    item
      DisplayName = 'Modifiers'
      Font.Style = [fsBold, fsUnderline]
    end
    item
      DisplayName = 'Key chars'
      Font.Color = clBlue
      Font.Style = [fsBold]
    end
    item
      DisplayName = 'block {}'
      Font.Style = [fsBold]
    end
    item
      DisplayName = 'block []'
      Font.Color = clMaroon
      Font.Style = [fsBold]
    end
    item
      DisplayName = 'Comment'
      Font.Color = clRed
      Font.Style = [fsItalic]
    end
    item
      DisplayName = 'Chars'
      BgColor = clLime
    end
    item
      DisplayName = 'Repeaters'
      Font.Color = clNavy
      Font.Style = [fsBold]
    end
    item
      DisplayName = 'Marked block'
      Font.Color = clHighlightText
      BgColor = clHighlight
    end>
  TokenRules = <
    item
      DisplayName = 'Modifiers'
      StyleName = 'Modifiers'
      Expression = '\(\?.+?\)'
    end
    item
      DisplayName = 'Block {}'
      StyleName = 'block {}'
      Expression = '\{.+?\}'
    end
    item
      DisplayName = 'Repeaters'
      StyleName = 'Repeaters'
      Expression = '[\+\*\?]\??'
    end
    item
      DisplayName = '[]'
      StyleName = 'block []'
      Expression = '[\[\]\(\)]'
    end
    item
      DisplayName = 'Key chars'
      StyleName = 'Key chars'
      Expression = '[\.\|\$\^]'
    end
    item
      DisplayName = 'Key as char'
      StyleName = 'Chars'
      Expression = '\\.'
    end
    item
      DisplayName = 'Comment'
      StyleName = 'Comment'
      Expression = '\#.*($|\Z)'
    end
    item
      DisplayName = 'Text'
      StyleName = 'Chars'
      Expression = '[^\\\+\*\?\^\$\[\]\{\}\(\)\|\.\s\#]+'#13#10'#[^\\\+\*\?\^\$\[\]\{\}\(\)\|\.\#]+'
    end>
  MarkedBlockStyle = 'Marked block'
  DefaultStyleName = 'Default1'
  FullRefreshSize = 1000
end
)";

const char TemplateLexer[] = R"(object TemplateLexer: TSyntAnalyzer
  Formats = <
    item
      DisplayName = 'Marked block'
      Font.Color = clHighlightText
      BgColor = clHighlight
    end
    item
      DisplayName = 'sub-expression'
      Font.Color = clBlue
      Font.Style = [fsBold]
      BorderTypeLeft = blDot
      BorderTypeTop = blDot
      BorderTypeRight = blDot
      BorderTypeBottom = blDot
      BorderColorLeft = clSilver
      BorderColorTop = clSilver
      BorderColorRight = clSilver
      BorderColorBottom = clSilver
    end>
  TokenRules = <
    item
      DisplayName = 'Any Text'
      Expression = '[^\\]+'
    end
    item
      DisplayName = 'Token rule 1'
      StyleName = 'sub-expression'
      Expression = '\\\d'
    end>
  MarkedBlockStyle = 'Marked block'
end
)";

} // namespace

TSyntAnalyzer *CreateAutoReplaceLexer(QObject *Owner) { return FromText(Owner, AutoReplaceLexer); }

TSyntAnalyzer *CreateRegExprLexer(QObject *Owner) { return FromText(Owner, RegExprLexer); }

TSyntAnalyzer *CreateTemplateLexer(QObject *Owner) { return FromText(Owner, TemplateLexer); }
