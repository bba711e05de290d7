// The compiler's tables, filled in declaration order during the one pass and read by the
// expression and statement compilers and by the writer. A record's index is its position.
// Nothing is ever removed.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/names.h"
#include "compiler/packed_code.h"
#include "format/gamefile.h"

// Orders names by their spelling, byte by byte: the order of the game file's vocabulary.
struct BySpelling {
  bool operator()(const Name* a, const Name* b) const { return std::strcmp(a->text, b->text) < 0; }
};

// The type stack's reference flag: a variable or property access directly followed by "=".
inline constexpr int REFERENCE_FLAG = 0x1000;

struct Variable {
  Name* name;
  int type;  // 1 INT, 2 STR, 3 OBJECT
};

struct Argument {
  Name* name;
  int type;
  int selector;  // method index, or -1
};

// A class phrase or a verb pattern: its words in source order.
struct Phrase {
  std::vector<Name*> words;
};

struct ClassRecord {
  Name* name;
  std::vector<Phrase> phrases;
};

struct MethodRecord {
  Name* name;
  int type = 0;  // return type, 0 for none
  std::vector<Argument> arguments;
  std::vector<Phrase> verbs;
  int message = -1;
  std::vector<Variable> locals;
  // The code while the method is being compiled (the code generator's one builder, handed on
  // to each method in turn; null once the method is complete), and the code kept packed.
  CodeBuilder* code = nullptr;
  PackedCode packed;
};

// The tables of one compilation. The Names they point to belong to the same compilation.
struct Tables {
  std::vector<std::string> strings;  // entry 0 is "*NULL STRING*"
  std::vector<Variable> globals;     // global 0 is player
  std::vector<Variable> properties;
  std::vector<ClassRecord> classes;
  std::deque<MethodRecord> methods;  // a deque: the method being compiled stays in place
  std::set<Name*, BySpelling> vocabulary;  // every phrase and pattern word, each once

  // The number of a new string entry; appends the text.
  int add_string(std::string_view text);

  // Appends a record and, when it is the first of its name, remembers its index in the name.
  void add_global(Name* name, int type);
  void add_property(Name* name, int type);
  void add_class(ClassRecord&& record);
  MethodRecord& add_method(MethodRecord&& record);

  // The current method's locals and arguments: starting a method gives it a fresh scope.
  void begin_scope() { ++scope; }
  void add_local(MethodRecord& method, Name* name, int type);
  void add_argument(MethodRecord& method, Argument argument);
  int find_local(const Name* name) const { return name->local_scope == scope ? name->local : -1; }
  int find_argument(const Name* name) const { return name->argument_scope == scope ? name->argument : -1; }

 private:
  int scope = -1;  // the stamp of the method whose locals and arguments are in scope
};
