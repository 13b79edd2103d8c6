/*
 * Builds a tree of generic data objects from a token stream by recursive descent. ReadAll takes
 * the top level, skips template declarations and passes each object to ReadObject, which calls
 * itself for nested objects and ReadReference for names in braces. One object count is shared by
 * all depths, and a depth argument limits the recursion. Errors from the lexer pass through with
 * their own message, while grammar errors are worded by Fail.
 */
#include "platform/dxfile/ObjectTree.h"

namespace dm::dxfile {

namespace {

class Parser {
 public:
  Parser(Lexer& lexer, std::string& error) : lexer_(lexer), error_(error) {}

  bool ReadAll(std::vector<std::unique_ptr<DataObject>>& objects) {
    Token token;
    for (;;) {
      if (!lexer_.Next(token, error_)) return false;
      switch (token.kind) {
        case Tok::End: return true;
        case Tok::Template:
          if (!SkipTemplate()) return false;
          break;
        case Tok::Name: {
          auto object = std::make_unique<DataObject>();
          object->type = token.text;
          // The type name is already consumed, and top-level objects count as depth 1. The object
          // joins the list only once it is complete.
          if (!ReadObject(*object, 1)) return false;
          objects.push_back(std::move(object));
          break;
        }
        case Tok::Comma:
        case Tok::Semicolon: break;  // stray separators between objects are harmless
        default: return Fail("expected a template or a data object", token);
      }
    }
  }

 private:
  bool Fail(const std::string& what, const Token& token) {
    error_ = what + " at offset " + std::to_string(token.offset);
    return false;
  }

  bool SkipTemplate() {
    Token token;
    if (!lexer_.Next(token, error_)) return false;
    if (token.kind != Tok::Name) return Fail("template without a name", token);
    std::string name = token.text;
    if (!lexer_.Next(token, error_)) return false;
    if (token.kind != Tok::OBrace) return Fail("template '" + name + "' without '{'", token);
    for (;;) {
      if (!lexer_.Next(token, error_)) return false;
      if (token.kind == Tok::CBrace) return true;
      // The End test is needed to leave the loop, since a lexer keeps returning End. A '{' or a
      // new template here means that the closing brace was missed.
      if (token.kind == Tok::End || token.kind == Tok::OBrace || token.kind == Tok::Template)
        return Fail("unterminated template '" + name + "'", token);
    }
  }

  // Reads from just after the template name to the closing brace.
  bool ReadObject(DataObject& object, int depth) {
    // Depth 64 is still read and 65 is refused, before any token of the deeper object is taken.
    if (depth > kMaxNesting) {
      error_ = "objects nested deeper than " + std::to_string(kMaxNesting) + " levels";
      return false;
    }
    if (++objectCount_ > kMaxObjects) {
      error_ = "more than " + std::to_string(kMaxObjects) + " objects";
      return false;
    }
    Token token;
    if (!lexer_.Next(token, error_)) return false;
    if (token.kind == Tok::Name) {
      object.name = token.text;
      if (!lexer_.Next(token, error_)) return false;
    }
    if (token.kind != Tok::OBrace) return Fail("expected '{' after '" + object.type + "'", token);
    for (;;) {
      if (!lexer_.Next(token, error_)) return false;
      switch (token.kind) {
        case Tok::CBrace: return true;
        case Tok::Number: object.numbers.push_back(token.number); break;
        // Moving the text out is fine because Next clears it before it fills the token again.
        case Tok::String: object.strings.push_back(std::move(token.text)); break;
        case Tok::Comma:
        case Tok::Semicolon:
        case Tok::Guid:  // the object's own GUID; nothing depends on it
          break;
        // Inside a body a bare name starts a nested object, since references stand in braces.
        // Numbers, strings and children go to separate lists, so the order between the three kinds
        // is not kept.
        case Tok::Name: {
          DataChild child;
          child.object = std::make_unique<DataObject>();
          child.object->type = token.text;
          if (!ReadObject(*child.object, depth + 1)) return false;
          object.children.push_back(std::move(child));
          break;
        }
        case Tok::OBrace: {
          // The object pointer stays null here, which is how a later reader tells a reference from
          // a nested object.
          DataChild child;
          if (!ReadReference(child.reference)) return false;
          object.children.push_back(std::move(child));
          break;
        }
        case Tok::End: return Fail("file ends inside '" + object.type + "'", token);
        default: return Fail("unexpected token inside '" + object.type + "'", token);
      }
    }
  }

  // "{ Name }", "{ <guid> }" or "{ Name <guid> }": only the name is used.
  bool ReadReference(std::string& name) {
    Token token;
    if (!lexer_.Next(token, error_)) return false;
    if (token.kind == Tok::Name) {
      name = token.text;
      if (!lexer_.Next(token, error_)) return false;
    }
    if (token.kind == Tok::Guid) {
      if (!lexer_.Next(token, error_)) return false;
    }
    if (token.kind != Tok::CBrace) return Fail("malformed reference", token);
    // "{ <guid> }" is well formed up to this point but has no name to look up, so it is refused.
    if (name.empty()) return Fail("reference by GUID only is not supported", token);
    return true;
  }

  Lexer& lexer_;
  std::string& error_;
  std::size_t objectCount_ = 0;
};

}  // namespace

bool ParseObjects(Lexer& lexer, std::vector<std::unique_ptr<DataObject>>& objects, std::string& error) {
  objects.clear();
  Parser parser(lexer, error);
  if (!parser.ReadAll(objects)) {
    // Objects completed before the error are dropped too, so a caller gets the full list or none.
    objects.clear();
    return false;
  }
  return true;
}

}  // namespace dm::dxfile
