// The generic shape of a .x file: a list of data objects, each with its
// template name, optional object name, the numbers and strings of its members
// in file order, and its children (nested objects or references by name).
// Template declarations are stepped over: the reader knows the standard
// templates it interprets, and every other object is kept only as a subtree
// to skip.
//
// Emulates: data objects, nested and top-level, named and unnamed, optional
// GUIDs, references "{ Name }" / "{ <guid> }" / "{ Name <guid> }".
// Leaves out: checking member values against template declarations (member
// types and counts are checked where an object is interpreted).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dxfile/Lexer.h"

namespace dm::dxfile {

struct DataObject;

struct DataChild {
  std::unique_ptr<DataObject> object;  // a nested object, or
  std::string reference;               // the name a reference points to
};

struct DataObject {
  std::string type;
  std::string name;
  std::vector<double> numbers;
  std::vector<std::string> strings;
  std::vector<DataChild> children;
};

// Nesting deeper than this is refused: no real file comes near it, and it
// keeps the recursive reader's stack small.
constexpr int kMaxNesting = 64;

// Objects in one file, counted at every depth. Far beyond any real file; it
// bounds what a small compressed file can make the reader hold.
constexpr std::size_t kMaxObjects = 1u << 18;

// Reads every top-level object. On failure returns false with a message and
// leaves `objects` empty.
bool ParseObjects(Lexer& lexer, std::vector<std::unique_ptr<DataObject>>& objects, std::string& error);

}  // namespace dm::dxfile
