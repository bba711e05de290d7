/*
 * Appends records to the compiler's tables and notes in each Name the index of its first record,
 * so a lookup reads the name instead of searching a table. A repeated name still gets a record,
 * but its index stays at the first.
 */
#include "compiler/tables.h"


int Tables::add_string(std::string_view text) {
  strings.emplace_back(text);
  return static_cast<int>(strings.size()) - 1;
}

void Tables::add_global(Name* name, int type) {
  if (name->global < 0) name->global = static_cast<int>(globals.size());
  globals.push_back({name, type});
}

void Tables::add_property(Name* name, int type) {
  if (name->property < 0) name->property = static_cast<int>(properties.size());
  properties.push_back({name, type});
}

void Tables::add_class(ClassRecord&& record) {
  if (record.name->klass < 0) record.name->klass = static_cast<int>(classes.size());
  classes.push_back(std::move(record));
}

MethodRecord& Tables::add_method(MethodRecord&& record) {
  Name* name = record.name;
  if (name->method < 0) name->method = static_cast<int>(methods.size());
  // Counts repeats too, unlike the index above.
  ++name->nmethods;
  methods.push_back(std::move(record));
  return methods.back();
}

void Tables::add_local(MethodRecord& method, Name* name, int type) {
  // A stamp from another method makes the old index stale, so names need no clearing between
  // methods. With two locals present, a new name gets index 2; repeating it appends record 3 but
  // keeps 2.
  if (name->local_scope != scope) {
    name->local_scope = scope;
    name->local = static_cast<int>(method.locals.size());
  }
  method.locals.push_back({name, type});
}

void Tables::add_argument(MethodRecord& method, Argument argument) {
  Name* name = argument.name;
  // Stamped apart from locals, so one name can be both in a method.
  if (name->argument_scope != scope) {
    name->argument_scope = scope;
    name->argument = static_cast<int>(method.arguments.size());
  }
  method.arguments.push_back(argument);
}
