// Broken files: each one fails with a message that says what is wrong,
// leaves the document empty, and allocates nothing near what a lying count
// asks for (the sanitizer build would abort on such an allocation).
#include <gtest/gtest.h>

#include <cctype>

#include "platform/dxfile/ObjectTree.h"
#include "platform/dxfile/XFile.h"
#include "tests/platform/dxfile/XFixtures.h"

using namespace dm::dxfile;
using xfixtures::BinaryWriter;
using xfixtures::Bytes;

namespace {

// One row of the table that Cases() builds. `what` names the row in a failure trace, and `message`
// is matched as a substring, so it can leave out the parts of an error text that vary.
struct BadCase {
  const char* what;
  Bytes bytes;
  const char* message;  // a part of the expected error text
};

// Puts a valid 16-byte header and a newline before the body, so whatever fails must come from the
// body. Rows that test the header itself build their bytes with FromString instead.
Bytes Text(const std::string& body) { return xfixtures::FromString("xof 0303txt 0032\n" + body); }

// A mesh of one triangle, with `extra` inside its braces.
std::string Tri(const std::string& extra = "") {
  // `extra` comes after the faces, so nested parts can refer to three vertices (0 to 2) and one
  // face. An index of 3 or a second face is therefore already out of range.
  return "Mesh T { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; " + extra + " }\n";
}

// Rows that fit in a string literal come first. Rows that need a loop, binary tokens or a patched
// compressed file are appended after them. Each row should break one thing, because an earlier
// failure would produce a different message.
std::vector<BadCase> Cases() {
  std::vector<BadCase> cases = {
      {"empty", {}, "too short"},
      {"header cut short", xfixtures::FromString("xof 0303txt 00"), "too short"},
      {"no signature", xfixtures::FromString("xyz 0303txt 0032 Mesh {}"), "signature"},
      {"other version", xfixtures::FromString("xof 0201txt 0032"), "version"},
      {"unknown format", xfixtures::FromString("xof 0303raw 0032"), "format"},
      {"unknown float size", xfixtures::FromString("xof 0303txt 0016"), "float size"},
      {"missing closing brace", Text("Frame F { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0; }"), "ends inside 'Frame'"},
      {"unterminated string", Text("Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"a.bmp; } }"),
       "unterminated string"},
      {"stray character", Text("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; @ }"), "unexpected character '@'"},
      {"malformed number", Text("Mesh { 3; 0;0;0;, 1.2.3;0;0;, 0;1;0;; 0; }"), "malformed number"},
      {"not a number", Text("Mesh { 3; 0;0;0;, -1.#QNAN0;0;0;, 0;1;0;; 0; }"), "malformed number '-1.#QNAN0'"},
      {"more vertices declared than given", Text("Mesh { 5; 0;0;0;, 1;0;0;; 0; }"), "declares 5 vertices"},
      {"huge vertex count", Text("Mesh { 4294967295; 0;0;0;; 0; }"), "declares 4294967295 vertices"},
      {"huge face count", Text("Mesh { 1; 0;0;0;; 4000000000; 3; 0,0,0;; }"), "declares 4000000000 faces"},
      {"huge face size", Text("Mesh { 1; 0;0;0;; 1; 3000000000; 0,0,0;; }"), "face corners"},
      {"negative count", Text("Mesh { -3; 0;0;0;, 1;0;0;, 0;1;0;; 0; }"), "bad vertex count"},
      {"fractional count", Text("Mesh { 2.5; 0;0;0;, 1;0;0;; 0; }"), "bad vertex count"},
      {"fewer values than the counts need", Text("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1; }"),
       "declares 3 face corners but holds only 2"},
      {"more values than the counts declare", Text("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2, 1;; }"),
       "values more than its counts declare"},
      {"vertex index out of range", Text("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,3;; }"),
       "Mesh 'M': face 0 uses vertex 3 of only 3"},
      {"normal index out of range", Text(Tri("MeshNormals { 1; 0;0;1;; 1; 3; 0,0,1;; }")), "uses normal 1 of only 1"},
      {"colour for a missing vertex", Text(Tri("MeshVertexColors { 1; 7; 1;0;0;1;;; }")), "colour for vertex 7"},
      {"material index out of range",
       Text(Tri("MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }")),
       "material index 1 of only 1"},
      {"materials missing", Text(Tri("MeshMaterialList { 2; 1; 0;; }")), "declares 2 materials but gives 0"},
      {"reference to nothing", Text(Tri("MeshMaterialList { 1; 1; 0;; { Nowhere } }")),
       "reference to unknown object 'Nowhere'"},
      {"short matrix", Text("Frame F { FrameTransformMatrix { 1,0,0,0,0,1,0,0; } }"), "missing matrix element"},
      {"short material", Text(Tri("MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; } }")),
       "missing specular colour"},
      {"unterminated template", Text("template T { <01234567-0000-0000-0000-000000000000> DWORD x;"),
       "unterminated template"},
      {"template without name", Text("template { }"), "template without a name"},
      {"object without brace", Text("Mesh M 3;"), "expected '{' after 'Mesh'"},
      {"reference by GUID only", Text(Tri("{ <01234567-0000-0000-0000-000000000000> }")), "GUID only"},
  };

  // Opens 1 + 200 = 201 frames and closes as many. The braces balance, so the depth is the one
  // thing left to complain about.
  std::string deep = "Frame A {";
  std::string close = "}";
  for (int i = 0; i < 200; ++i) deep += " Frame {", close += "}";
  cases.push_back({"nesting too deep", Text(deep + close), "nested deeper"});

  // Cheap to write, costly to hold: more objects than any real file has.
  std::string many;
  // The `<=` writes kMaxObjects + 1 objects, one more than allowed, at three bytes each. The
  // expected message spells the limit out as 262144, so changing the constant means changing that
  // text too.
  for (std::size_t i = 0; i <= kMaxObjects; ++i) many += "A{}";
  cases.push_back({"too many objects", Text(many), "more than 262144 objects"});

  // Binary.
  cases.push_back({"binary list longer than the file",
                   BinaryWriter().Name("Mesh").Open().Word(6).Dword(0x40000000).bytes(), "runs past the end"});
  // The list declares three floats, which need 12 bytes at the header's 32-bit size, but only 8
  // bytes follow.
  cases.push_back({"binary float list longer than the file",
                   BinaryWriter().Name("Mesh").Open().Word(7).Dword(3).Dword(0).Dword(0).bytes(), "runs past the end"});
  // The name token gives a length of 1000 and then supplies two characters, so the length has to
  // be compared with the bytes left before anything is copied.
  cases.push_back({"binary name longer than the file", BinaryWriter().Word(1).Dword(1000).Raw({'A', 'B'}).bytes(),
                   "truncated name"});
  // The one-character string is followed by token 11, the closing brace, where the writer's
  // String() would put terminator token 20.
  cases.push_back({"binary string without terminator",
                   BinaryWriter().Name("X").Open().Word(2).Dword(1).Raw({'a'}).Word(11).bytes(), "terminator"});
  cases.push_back({"binary unknown token", BinaryWriter().Name("Mesh").Open().Word(99).bytes(), "unknown token 99"});
  // Tokens are two bytes, low byte first. A single 10 is the first half of an opening brace with
  // nothing after it.
  cases.push_back({"binary half a token", BinaryWriter().Name("Mesh").Open().Raw({10}).bytes(), "truncated token"});
  // The count is valid as an unsigned 32-bit value, but the three floats that follow make up one
  // vertex. The count must be rejected before storage is sized from it.
  cases.push_back({"binary huge vertex count",
                   BinaryWriter().Name("Mesh").Open().Integer(0xFFFFFFFF).Floats({0, 0, 0}).Close().bytes(),
                   "declares 4294967295 vertices"});

  // Compressed.
  Bytes good = xfixtures::MsZip(Text(Tri()), "tzip");
  // The patches below rely on the layout MsZip writes: bytes 0-15 header, 16-19 total size, 20-21
  // the block's inflated size, 22-23 its packed size, 24-25 "CK", and deflate data from 26. The
  // input is short, so there is a single block.
  Bytes hugeSize = good;
  // All four size bytes become 0xFF, which declares 4294967295 bytes.
  hugeSize[16] = hugeSize[17] = hugeSize[18] = hugeSize[19] = 0xFF;
  cases.push_back({"compressed size beyond any mesh", hugeSize, "more than a mesh file can hold"});
  Bytes tinySize = good;
  // Low byte first, this declares a total of 3 bytes. The total includes the 16-byte header, so
  // any value below 16 is impossible.
  tinySize[16] = 3, tinySize[17] = tinySize[18] = tinySize[19] = 0;
  cases.push_back({"compressed size below the header", tinySize, "smaller than its header"});
  Bytes noSignature = good;
  noSignature[24] = 'X';
  cases.push_back({"compressed block without CK", noSignature, "malformed compressed block"});
  Bytes corrupt = good;
  // Starting at 26 keeps the sizes and the signature valid, so the failure has to come from
  // inflating. The low three bits of 0xFF select deflate's reserved block type, which zlib
  // rejects.
  for (std::size_t i = 26; i < corrupt.size(); ++i) corrupt[i] = 0xFF;
  cases.push_back({"compressed block corrupt", corrupt, "compressed block"});
  // The block still records its full packed size, so that size now reaches five bytes past the end
  // of the data.
  Bytes cut(good.begin(), good.end() - 5);
  cases.push_back({"compressed block cut short", cut, "malformed compressed block"});
  Bytes lyingBlock = good;
  // The body is 54 bytes, so the low byte drops from 54 to 53 and no borrow from byte 21 is
  // needed.
  lyingBlock[20] = static_cast<std::uint8_t>(lyingBlock[20] - 1);  // one byte less than it inflates to
  cases.push_back({"compressed block size wrong", lyingBlock, "compressed"});
  // Keeps the header and the total size but no block at all.
  Bytes noBlocks(good.begin(), good.begin() + 20);
  cases.push_back({"compressed data missing", noBlocks, "compressed data ends"});
  return cases;
}

}  // namespace

// Runs every row through the same checks. The trace label matters because all rows fail on the
// same source lines.
TEST(XFileMalformed, FailsWithAClearMessageAndAnEmptyDocument) {
  for (const BadCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    Document doc;
    doc.root.meshes.emplace_back();  // a stale document must be cleared too
    std::string error;
    // For the "empty" row the size is 0 and data() may be null, so the size has to be checked
    // before the pointer is read.
    EXPECT_FALSE(ReadXFile(c.bytes.data(), c.bytes.size(), doc, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << "error was: " << error;
    EXPECT_FALSE(doc.loaded);
    EXPECT_EQ(CountMeshes(doc.root), 0u);
    EXPECT_TRUE(doc.root.frames.empty());
  }
}

TEST(XFileMalformed, EveryPrefixOfValidFilesIsHandled) {
  // Every cut of a text, a binary and a compressed file: none may crash, and
  // only cuts that leave a complete file may succeed.
  std::string text = "xof 0303txt 0032\nFrame F { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n" +
                     Tri("MeshNormals { 1; 0;0;1;; 1; 3; 0,0,0;; } MeshMaterialList { 1; 1; 0;; { M } }") + "}\n" +
                     "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"m.bmp\"; } }\n";
  // Builds the same kind of mesh as tokens. The material's 11 floats are face colour (4), power
  // (1), specular (3) and emissive (3), and the four closing braces end the texture name,
  // material, material list and mesh in that order.
  BinaryWriter w;
  w.Name("Mesh").Open().Integer(3).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Ints({1, 3, 0, 1, 2});
  w.Name("MeshMaterialList").Open().Ints({1, 1, 0});
  w.Name("Material").Open().Floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
  w.Name("TextureFilename").Open().String("t.bmp").Close().Close().Close().Close();
  // A block size of 16 splits the compressed copy into several blocks, so cuts also land in later
  // block headers and in data that depends on an earlier block.
  for (const Bytes& whole : {xfixtures::FromString(text), w.bytes(), xfixtures::MsZip(w.bytes(), "bzip", 16)}) {
    std::string error;
    Document doc;
    // The whole file must read first. Otherwise every cut could fail for a reason unrelated to the
    // cut.
    ASSERT_TRUE(ReadXFile(whole.data(), whole.size(), doc, error)) << error;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
      bool ok = ReadXFile(whole.data(), cut, doc, error);
      if (ok) {
        // Only a cut that keeps no object at all (a bare header) or loses
        // nothing but trailing whitespace leaves a readable file.
        auto blank = [&](std::size_t from, std::size_t to) {
          // An empty range counts as blank, so a cut at exactly 16 passes as a bare header.
          for (std::size_t k = from; k < to; ++k)
            if (!std::isspace(whole[k])) return false;
          return true;
        };
        // Byte 11 is the last character of the format field: a space in "txt " and "bin ", but 'p'
        // in "bzip". A compressed file cut after its header therefore gets no exemption.
        bool bareHeader = whole[11] == ' ' && cut >= 16 && blank(16, cut);  // "txt " or "bin "
        EXPECT_TRUE(bareHeader || blank(cut, whole.size())) << "cut " << cut << " of " << whole.size();
      } else {
        EXPECT_FALSE(error.empty());
      }
    }
  }
}

TEST(XFileMalformed, ReferencesCannotMultiplyAFile) {
  // Thousands of references to one material with a long texture name: the
  // copies would be far larger than the file.
  std::string name(60000, 'n');
  // 4000 copies of a 60000-character name would take 240 MB, while the file itself is about 72 KB.
  // The list declares 4000 materials to match, so the count check cannot be what rejects it.
  std::string refs;
  for (int i = 0; i < 4000; ++i) refs += "{M}";
  Bytes bytes = Text("Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + name + "\"; } }\n" +
                     Tri("MeshMaterialList { 4000; 1; 0;; " + refs + " }"));
  Document doc;
  std::string error;
  EXPECT_FALSE(ReadXFile(bytes.data(), bytes.size(), doc, error));
  EXPECT_NE(error.find("references repeat more data"), std::string::npos) << error;

  // A handful of references is ordinary.
  Bytes few = Text("Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n" + Tri("MeshMaterialList { 3; 1; 2;; {M} {M} {M} }"));
  // Reuses the document and error text from the failed read, so a failure must not spoil the next
  // read. The face uses index 2, which is valid only if all three references produced an entry.
  ASSERT_TRUE(ReadXFile(few.data(), few.size(), doc, error)) << error;
  EXPECT_EQ(FirstMesh(doc.root)->materials.size(), 3u);
}

TEST(XFileMalformed, RepeatedMeshPartsCountOnce) {
  // A second set of coordinates is ignored rather than redone: repeats of
  // per-vertex parts on a large mesh would otherwise cost time without end.
  Bytes bytes =
      Text(Tri("MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; } MeshTextureCoords { 1; 9;9;; } "
               "MeshTextureCoords { 1; 8;8;; }"));
  Document doc;
  std::string error;
  // The repeated sets hold one coordinate for three vertices, yet the read must succeed.
  ASSERT_TRUE(ReadXFile(bytes.data(), bytes.size(), doc, error)) << error;
  // The first set has u values 0 and 1. A 9 or an 8 here would mean a later set had replaced it.
  EXPECT_FLOAT_EQ(FirstMesh(doc.root)->texCoords[0].u, 0.0f);
  EXPECT_FLOAT_EQ(FirstMesh(doc.root)->texCoords[1].u, 1.0f);
}
