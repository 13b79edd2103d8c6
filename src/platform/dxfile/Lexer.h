// Token streams of the DirectX .x format, text and binary, behind one
// interface so the object parser does not care which encoding it reads.
//
// Emulates: the published text grammar (names, numbers, quoted strings, GUIDs
// in angle brackets, punctuation, // and # comments) and the binary token
// encoding (2-byte little-endian token ids; NAME, STRING with its 2-byte
// terminator token, INTEGER, GUID, INTEGER_LIST, FLOAT_LIST with 32- or
// 64-bit floats; the stand-alone punctuation and template keywords).
// Leaves out: escape sequences inside text strings (the format has none),
// TOKEN_UNICODE payloads (never used in data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dm::dxfile {

enum class Tok {
  End,
  Name,
  String,
  Number,
  Guid,
  OBrace,
  CBrace,
  OBracket,
  CBracket,
  OParen,
  CParen,
  OAngle,
  CAngle,
  Dot,
  Comma,
  Semicolon,
  Template,
  TypeKeyword,  // binary WORD, DWORD, FLOAT, ARRAY, ... (only inside templates)
};

struct Token {
  Tok kind = Tok::End;
  std::string text;     // Name, String, Guid
  double number = 0.0;  // Number
  std::size_t offset = 0;
};

class Lexer {
 public:
  virtual ~Lexer() = default;
  // Reads the next token. Returns false with a message on malformed input;
  // at the end of the data it returns true with Tok::End.
  virtual bool Next(Token& token, std::string& error) = 0;
};

class TextLexer : public Lexer {
 public:
  TextLexer(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Next(Token& token, std::string& error) override;

 private:
  std::string Where() const;
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

class BinaryLexer : public Lexer {
 public:
  // floatBytes is 4 ("0032") or 8 ("0064"): the width of FLOAT_LIST elements.
  BinaryLexer(const std::uint8_t* data, std::size_t size, int floatBytes)
      : data_(data), size_(size), floatBytes_(floatBytes) {}
  bool Next(Token& token, std::string& error) override;

 private:
  bool ReadWord(std::uint16_t& value);
  bool ReadDword(std::uint32_t& value);
  std::string Where() const;
  const std::uint8_t* data_;
  std::size_t size_;
  int floatBytes_;
  std::size_t pos_ = 0;
  // Elements of the INTEGER_LIST or FLOAT_LIST being handed out one by one.
  std::uint32_t listLeft_ = 0;
  bool listIsFloat_ = false;
};

}  // namespace dm::dxfile
