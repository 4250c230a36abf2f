#pragma once

// The RTF-to-HTML converter with its C interface: ConvertString, ConvertFile and flushlist, each
// taking the 996-byte options block by value. The RTF is read by the rich-text layer; this part
// only writes HTML: UTF-8, one paragraph per RTF paragraph with its alignment, runs with font,
// size, colour, bold, italic and underline, line breaks, links, repeated blanks and empty
// paragraphs kept, every text escaped and nothing that runs.

#include <QString>
#include <cstdint>

extern "C" {

// Fields this converter does not read keep their place and width; callers fill them all the same.
struct RtfToHtmlOptions {
    int32_t outputFormat; // 0 XHTML, 1 HTML 3.2, 2 HTML 4.01 with a style sheet
    char option4[120];
    char extension[10]; // of the file ConvertFile writes into a folder (".htm")
    char fontName[50]; // the page's default font
    char fontSize[10]; // its size in points, as text
    char padding194[2];
    int32_t switches[6];
    int32_t option220;
    int32_t htmlParts; // 0 the whole document, 1 the body's content only
    char option228[500];
    char styleName[120]; // prefix of the style sheet's class names
    int32_t option848;
    char option852[120];
    int32_t option972;
    int32_t option976;
    char unused980[16];
};

// HTML (UTF-8) of the zero-terminated RTF text (UTF-8, or Windows-1252 when it is not UTF-8).
// `reserved` is not read. The text stays valid until the next call or flushlist; null when the
// conversion failed (an empty RTF still gives a whole empty document).
const char* ConvertString(const char* rtf, const char* reserved, RtfToHtmlOptions options);

// Converts a file. htmlPath names the file, or a folder (it exists, or ends with a separator)
// that gets the RTF file's name with the options' extension. Result codes:
// 0 done, 2 not enough memory, 3 the HTML file cannot be written, 4 the RTF file cannot be read,
// 5 the RTF file is empty.
int32_t ConvertFile(const char* rtfPath, const char* htmlPath, RtfToHtmlOptions options);

// Frees what ConvertString handed out.
void flushlist(void);
}

static_assert(sizeof(RtfToHtmlOptions) == 996, "the options block is 996 bytes");

namespace rtftohtml
{

// The options as a new converter window sets them.
RtfToHtmlOptions defaultOptions();
// Copies text into a fixed field: at most size - 1 bytes of UTF-8, never a broken character,
// and the rest zero.
void setField(char* field, int size, const QString& text);
QString field(const char* field, int size);

// The conversion itself.
QString convert(const QString& rtf, const RtfToHtmlOptions& options);

} // namespace rtftohtml
