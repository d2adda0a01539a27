// Text escaped for markup: the one escaper of the web page, the Atom feed and
// the viewer's HTML.
//
// Whatever the input, what these functions give can stand in HTML and in XML
// 1.0, in text and in attribute values (between double or single quotes):
// every character is one that XML allows, none of & < > " ' is left bare,
// and there are no control characters (the texts here are single lines).
#ifndef FRESHET_COMMON_MARKUP_H_
#define FRESHET_COMMON_MARKUP_H_

#include <string>
#include <string_view>

namespace freshet {

// Whether code point c may stand in an XML 1.0 document's text.
bool IsXmlChar(char32_t c);

// UTF-8 text escaped for markup: & < > " and ' as character references.
// A byte that is not part of well-formed UTF-8, a control character (00h-1Fh,
// 7Fh-9Fh), a surrogate and a noncharacter all become U+FFFD.
std::string EscapeMarkup(std::string_view utf8);
// The same, appended to out.
void AppendEscapedMarkup(std::string_view utf8, std::string* out);

// Text in code page 437: every byte as its glyph (so 01h is a smiley and 00h
// a blank), escaped for markup. The same as EscapeMarkup(Cp437ToUtf8(text)).
std::string MarkupFromCp437(std::string_view cp437);
// The same, appended to out.
void AppendMarkupFromCp437(std::string_view cp437, std::string* out);

}  // namespace freshet

#endif  // FRESHET_COMMON_MARKUP_H_
