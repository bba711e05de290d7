#include "compiler/tables.h"

#include <cstring>

std::vector<const char*> strings;
std::vector<Variable> globals;
std::vector<Variable> properties;
std::vector<ClassRecord> classes;
std::deque<MethodRecord> methods;

namespace {
int compare_vocabulary(const void* item, const void* key) {
  return std::strcmp(static_cast<const Name*>(item)->text, static_cast<const Name*>(key)->text);
}
int scope = -1;
}  // namespace

tree vocabulary(compare_vocabulary);

int add_string(const char* text) {
  strings.push_back(text);
  return static_cast<int>(strings.size()) - 1;
}

void add_global(Name* name, int type) {
  if (name->global < 0) name->global = static_cast<int>(globals.size());
  globals.push_back({name, type});
}

void add_property(Name* name, int type) {
  if (name->property < 0) name->property = static_cast<int>(properties.size());
  properties.push_back({name, type});
}

void add_class(ClassRecord&& record) {
  if (record.name->klass < 0) record.name->klass = static_cast<int>(classes.size());
  classes.push_back(std::move(record));
}

MethodRecord& add_method(MethodRecord&& record) {
  Name* name = record.name;
  if (name->method < 0) name->method = static_cast<int>(methods.size());
  ++name->nmethods;
  methods.push_back(std::move(record));
  return methods.back();
}

void begin_scope(MethodRecord&) { ++scope; }

void add_local(MethodRecord& method, Name* name, int type) {
  if (name->local_scope != scope) {
    name->local_scope = scope;
    name->local = static_cast<int>(method.locals.size());
  }
  method.locals.push_back({name, type});
}

void add_argument(MethodRecord& method, Argument argument) {
  Name* name = argument.name;
  if (name->argument_scope != scope) {
    name->argument_scope = scope;
    name->argument = static_cast<int>(method.arguments.size());
  }
  method.arguments.push_back(argument);
}

int find_local(const Name* name) { return name->local_scope == scope ? name->local : -1; }
int find_argument(const Name* name) { return name->argument_scope == scope ? name->argument : -1; }
