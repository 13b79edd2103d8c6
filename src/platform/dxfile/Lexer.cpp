/*
 * Cuts a byte buffer into tokens, one for each call of Next, so that a parser gets the same Token
 * values from text and binary data. Both lexers keep a read position between calls and point into
 * the caller's buffer, which must outlive them. The text side skips blanks and comments and then
 * picks the token kind from the first byte, while the binary side reads a 2-byte id and the
 * payload that id calls for. A binary list comes out as separate numbers, so its remaining count
 * is carried from call to call. Malformed input makes Next return false with a message that gives
 * the line or byte.
 */
#include "platform/dxfile/Lexer.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace dm::dxfile {

namespace {

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up count as letters, so names in a non-ASCII encoding pass through byte for
// byte.
bool IsNameStart(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
// Exporters put '-' and '.' into object names ("Box-01", "Mesh.001").
bool IsNameChar(std::uint8_t c) { return IsNameStart(c) || IsDigit(c) || c == '-' || c == '.'; }
// This set is deliberately loose: it only finds where a number run ends, and from_chars then
// judges it. "1-2" is taken as one run and refused, not split into two numbers.
bool IsNumberChar(std::uint8_t c) { return IsDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; }

// Binary token ids.
enum : std::uint16_t {
  kName = 1,
  kString = 2,
  kInteger = 3,
  kGuid = 5,
  kIntegerList = 6,
  kFloatList = 7,
  kOBrace = 10,
  kCBrace = 11,
  kOParen = 12,
  kCParen = 13,
  kOBracket = 14,
  kCBracket = 15,
  kOAngle = 16,
  kCAngle = 17,
  kDot = 18,
  kComma = 19,
  kSemicolon = 20,
  kTemplate = 31,
  // Ids 40 to 52 all become Tok::TypeKeyword, so which keyword it was is lost to the caller.
  kFirstTypeKeyword = 40,  // WORD .. ARRAY
  kLastTypeKeyword = 52,
};

}  // namespace

std::string TextLexer::Where() const { return " (line " + std::to_string(line_) + ")"; }

bool TextLexer::Next(Token& token, std::string& error) {
  token.text.clear();
  token.number = 0.0;
  for (;;) {
    if (pos_ >= size_) {
      // The position stays at the end, so further calls keep returning End. A caller that loops
      // over tokens must stop on it.
      token.kind = Tok::End;
      token.offset = size_;
      return true;
    }
    std::uint8_t c = data_[pos_];
    if (c == '\n') {
      ++line_;
      ++pos_;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == 0) {
      ++pos_;  // some writers pad the end of text files with NULs
    } else if (c == '#' || (c == '/' && pos_ + 1 < size_ && data_[pos_ + 1] == '/')) {
      while (pos_ < size_ && data_[pos_] != '\n') ++pos_;
    } else {
      break;
    }
  }
  token.offset = pos_;
  std::uint8_t c = data_[pos_];
  auto single = [&](Tok kind) {
    token.kind = kind;
    ++pos_;
    return true;
  };
  switch (c) {
    case '{': return single(Tok::OBrace);
    case '}': return single(Tok::CBrace);
    case '[': return single(Tok::OBracket);
    case ']': return single(Tok::CBracket);
    case '(': return single(Tok::OParen);
    case ')': return single(Tok::CParen);
    case ',': return single(Tok::Comma);
    case ';': return single(Tok::Semicolon);
    default: break;
  }
  if (c == '<') {
    // A newline also stops this scan, so a missing '>' is reported on its own line instead of
    // swallowing the text that follows. The token text leaves out the brackets.
    std::size_t end = pos_ + 1;
    while (end < size_ && data_[end] != '>' && data_[end] != '\n') ++end;
    if (end >= size_ || data_[end] != '>') {
      error = "unterminated GUID" + Where();
      return false;
    }
    token.kind = Tok::Guid;
    token.text.assign(reinterpret_cast<const char*>(data_ + pos_ + 1), end - pos_ - 1);
    pos_ = end + 1;
    return true;
  }
  if (c == '"') {
    std::size_t end = pos_ + 1;
    while (end < size_ && data_[end] != '"') ++end;
    if (end >= size_) {
      error = "unterminated string" + Where();
      return false;
    }
    token.kind = Tok::String;
    token.text.assign(reinterpret_cast<const char*>(data_ + pos_ + 1), end - pos_ - 1);
    // Strings may span lines, and the blank-skipping loop above does not see their newlines.
    // Without this count, later error messages would name too low a line.
    for (char ch : token.text)
      if (ch == '\n') ++line_;
    pos_ = end + 1;
    return true;
  }
  // A sign starts a number only when a digit, or a dot and a digit, comes next: "-5" and "-.5"
  // qualify. A lone '-' falls through to the unexpected character error.
  bool signedStart =
      (c == '-' || c == '+') && pos_ + 1 < size_ &&
      (IsDigit(data_[pos_ + 1]) || (data_[pos_ + 1] == '.' && pos_ + 2 < size_ && IsDigit(data_[pos_ + 2])));
  bool dotStart = c == '.' && pos_ + 1 < size_ && IsDigit(data_[pos_ + 1]);
  if (IsDigit(c) || signedStart || dotStart) {
    std::size_t end = pos_ + 1;
    while (end < size_ && IsNumberChar(data_[end])) ++end;
    // In "3DSMesh" the number run ends after "3", and the 'D' that follows turns the whole word
    // into a name. Signed or dotted starts don't get this treatment.
    if (IsDigit(c) && end < size_ && IsNameStart(data_[end])) {
      // A name that begins with digits ("3DSMesh").
      while (end < size_ && IsNameChar(data_[end])) ++end;
      token.kind = Tok::Name;
      token.text.assign(reinterpret_cast<const char*>(data_ + pos_), end - pos_);
      pos_ = end;
      return true;
    }
    const char* first = reinterpret_cast<const char*>(data_ + pos_);
    const char* last = reinterpret_cast<const char*>(data_ + end);
    if (*first == '+') ++first;  // from_chars takes no leading '+'
    double value = 0.0;
    auto result = std::from_chars(first, last, value);
    // "1.#QNAN0" from broken writers would otherwise read as 1 and a comment.
    bool hashFollows = end < size_ && data_[end] == '#';
    // The whole run must be used up: for "1-2" from_chars stops at the '-', so its end differs
    // from last. A value beyond the range of double, such as "1e999", fails through the error code
    // instead.
    if (result.ec != std::errc() || result.ptr != last || hashFollows) {
      if (hashFollows)
        while (end < size_ && data_[end] != '\n' && data_[end] != ';' && data_[end] != ',') ++end;
      error =
          "malformed number '" + std::string(reinterpret_cast<const char*>(data_ + pos_), end - pos_) + "'" + Where();
      return false;
    }
    token.kind = Tok::Number;
    token.number = value;
    pos_ = end;
    return true;
  }
  // A dot with a digit after it was taken as a number above, so this is a dot standing alone, as
  // in the "..." of an open template.
  if (c == '.') return single(Tok::Dot);
  if (IsNameStart(c)) {
    std::size_t end = pos_ + 1;
    while (end < size_ && IsNameChar(data_[end])) ++end;
    token.text.assign(reinterpret_cast<const char*>(data_ + pos_), end - pos_);
    // The keyword is matched in lower case only; "Template" would come out as an ordinary name.
    token.kind = token.text == "template" ? Tok::Template : Tok::Name;
    pos_ = end;
    return true;
  }
  // Eight bytes hold either form with its terminator. Bytes from 0x80 up were names already, so
  // the hex form is for control characters.
  char shown[8];
  if (c >= 0x20 && c < 0x7f)
    std::snprintf(shown, sizeof shown, "'%c'", c);
  else
    std::snprintf(shown, sizeof shown, "0x%02x", c);
  error = std::string("unexpected character ") + shown + Where();
  return false;
}

std::string BinaryLexer::Where() const { return " (byte " + std::to_string(pos_) + " of the data)"; }

// The position never passes size_, so the subtraction cannot wrap. On failure both the position
// and the value are left as they were.
bool BinaryLexer::ReadWord(std::uint16_t& value) {
  if (size_ - pos_ < 2) return false;
  value = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return true;
}

bool BinaryLexer::ReadDword(std::uint32_t& value) {
  if (size_ - pos_ < 4) return false;
  // Each byte is widened before its shift, because a high byte moved up 24 bits would not fit a
  // signed int.
  value = static_cast<std::uint32_t>(data_[pos_]) | (static_cast<std::uint32_t>(data_[pos_ + 1]) << 8) |
          (static_cast<std::uint32_t>(data_[pos_ + 2]) << 16) | (static_cast<std::uint32_t>(data_[pos_ + 3]) << 24);
  pos_ += 4;
  return true;
}

bool BinaryLexer::Next(Token& token, std::string& error) {
  token.text.clear();
  token.number = 0.0;
  // A loop, not recursion, steps over empty lists: a long run of them must
  // not exhaust the stack.
  for (;;) {
    token.offset = pos_;
    // Pending list elements come before any id is read; otherwise their raw bytes would be taken
    // for token ids.
    if (listLeft_ > 0) {
      // The list's length was checked against the bytes left when it began.
      --listLeft_;
      token.kind = Tok::Number;
      if (!listIsFloat_) {
        std::uint32_t v = 0;
        ReadDword(v);
        // Integers are unsigned here: four 0xFF bytes give 4294967295, not -1. A double holds
        // every 32-bit value exactly.
        token.number = v;
      } else if (floatBytes_ == 4) {
        std::uint32_t bits = 0;
        ReadDword(bits);
        float f;
        std::memcpy(&f, &bits, 4);
        token.number = f;
      } else {
        std::uint32_t lo = 0, hi = 0;
        ReadDword(lo);
        ReadDword(hi);
        std::uint64_t bits = (static_cast<std::uint64_t>(hi) << 32) | lo;
        double d;
        std::memcpy(&d, &bits, 8);
        token.number = d;
      }
      return true;
    }
    if (pos_ >= size_) {
      token.kind = Tok::End;
      return true;
    }
    std::uint16_t id = 0;
    if (!ReadWord(id)) {
      error = "truncated token" + Where();
      return false;
    }
    auto truncated = [&](const char* what) {
      error = std::string("truncated ") + what + Where();
      return false;
    };
    switch (id) {
      case kName:
      case kString: {
        std::uint32_t count = 0;
        if (!ReadDword(count)) return truncated(id == kName ? "name" : "string");
        // The count comes from the data, so it is held against the bytes left before anything is
        // copied.
        if (count > size_ - pos_) return truncated(id == kName ? "name" : "string");
        token.kind = id == kName ? Tok::Name : Tok::String;
        token.text.assign(reinterpret_cast<const char*>(data_ + pos_), count);
        pos_ += count;
        if (id == kString) {
          // The terminator is a 2-byte token; some writers pad it to a DWORD,
          // whose high half reads as token 0, which no valid stream contains.
          std::uint16_t terminator = 0;
          if (!ReadWord(terminator)) return truncated("string terminator");
          if (terminator != kComma && terminator != kSemicolon) {
            error = "string without a ',' or ';' terminator" + Where();
            return false;
          }
          // With the bytes 14 00 00 00 the first word is 20, a semicolon, and the zero word is
          // stepped over here. Left in place, it would fail the next call as unknown token 0.
          if (size_ - pos_ >= 2 && data_[pos_] == 0 && data_[pos_ + 1] == 0) pos_ += 2;
        }
        return true;
      }
      case kInteger: {
        std::uint32_t v = 0;
        if (!ReadDword(v)) return truncated("integer");
        token.kind = Tok::Number;
        token.number = v;
        return true;
      }
      case kGuid: {
        if (size_ - pos_ < 16) return truncated("GUID");
        // The digits follow the stored byte order, 32 of them without dashes, so this text does
        // not match the way a text file writes the same GUID.
        static const char* hex = "0123456789abcdef";
        for (int i = 0; i < 16; ++i) {
          token.text += hex[data_[pos_ + i] >> 4];
          token.text += hex[data_[pos_ + i] & 15];
        }
        pos_ += 16;
        token.kind = Tok::Guid;
        return true;
      }
      case kIntegerList:
      case kFloatList: {
        std::uint32_t count = 0;
        if (!ReadDword(count)) return truncated("list");
        std::size_t element = id == kIntegerList ? 4 : static_cast<std::size_t>(floatBytes_);
        // Dividing the bytes left avoids the overflow that count times element could cause. With
        // 10 bytes left and 4-byte elements, 2 fit and a count of 3 is refused. floatBytes_ must
        // not be zero here.
        if (count > (size_ - pos_) / element) {
          error = "list of " + std::to_string(count) + " elements runs past the end of the data" + Where();
          return false;
        }
        listLeft_ = count;
        listIsFloat_ = id == kFloatList;
        continue;  // the elements follow; an empty list yields the token after it
      }
      case kOBrace: token.kind = Tok::OBrace; return true;
      case kCBrace: token.kind = Tok::CBrace; return true;
      case kOParen: token.kind = Tok::OParen; return true;
      case kCParen: token.kind = Tok::CParen; return true;
      case kOBracket: token.kind = Tok::OBracket; return true;
      case kCBracket: token.kind = Tok::CBracket; return true;
      case kOAngle: token.kind = Tok::OAngle; return true;
      case kCAngle: token.kind = Tok::CAngle; return true;
      case kDot: token.kind = Tok::Dot; return true;
      case kComma: token.kind = Tok::Comma; return true;
      case kSemicolon: token.kind = Tok::Semicolon; return true;
      case kTemplate: token.kind = Tok::Template; return true;
      default:
        if (id >= kFirstTypeKeyword && id <= kLastTypeKeyword) {
          token.kind = Tok::TypeKeyword;
          return true;
        }
        // Stepping back over the id makes the message point at the token itself.
        pos_ -= 2;
        error = "unknown token " + std::to_string(id) + Where();
        return false;
    }
  }
}

}  // namespace dm::dxfile
