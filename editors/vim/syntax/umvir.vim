" Vim syntax file for UMVIR game sources (umc's input language).
"
" Highlights the reserved words (types, declarations, statements, the word operators and the
" predefined names), strings with their escapes, both kinds of comment, numbers, `#include` with
" its file name, and the brace-enclosed phrases of a class and the patterns after `verbs`.
" Characters the compiler refuses outside strings and comments (`;`, `,`, a lone `!`, any `#`
" that does not start `#include`) and escapes it does not know are shown as errors.
" The language ignores case, and so does this file.

if exists('b:current_syntax')
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syntax case ignore
" Names are ASCII letters, digits and underscores.
syntax iskeyword a-z,A-Z,48-57,_

" Anything the lexer refuses; every token below starts a group of its own, so this only shows
" where nothing else matches.
syntax match umvirBadChar /[^[:space:]A-Za-z0-9_+\-*%{}()"\/=<>!#]/
syntax match umvirBadChar /!=\@!/
syntax match umvirBadChar /#/

syntax keyword umvirType int string object
syntax keyword umvirStructure property method
syntax keyword umvirStructure class nextgroup=umvirClassName skipwhite skipnl skipempty
syntax keyword umvirStructure verbs nextgroup=umvirPhrases skipwhite skipnl skipempty
syntax keyword umvirConditional if else
syntax keyword umvirRepeat do while
syntax keyword umvirStatement print return destroy exit quit save break continue
syntax keyword umvirOperator and or not is exists next random create load
syntax keyword umvirPredefined this player init select_addressee

syntax match umvirNumber /\<\d\+/

syntax match umvirComparison /[=!<>]=\|[<>=]/

" A string runs to the next double quote that is not escaped; a line break inside it is a space.
" After a backslash, n and " are one character, anything else is two (hex digits, or an error).
syntax region umvirString start=/"/ skip=/\\\%([nN"]\|\_.\_.\)/ end=/"/ contains=umvirEscapeError,umvirEscape,@Spell
syntax match umvirEscapeError /\\\_.\{,2}/ contained
syntax match umvirEscape /\\\x\x/ contained
syntax match umvirEscape /\\[nN"]/ contained

syntax keyword umvirTodo TODO FIXME XXX contained
syntax region umvirComment start=+//+ end=/$/ contains=umvirTodo,@Spell
syntax region umvirComment start=+/\*+ end=+\*/+ contains=umvirTodo,@Spell

" `#include "FILE"`: the word ends where a name could not go on.
syntax match umvirInclude /#include\>/ nextgroup=umvirIncluded skipwhite skipnl skipempty
syntax region umvirIncluded start=/"/ skip=/\\\%([nN"]\|\_.\_.\)/ end=/"/ contained contains=umvirEscapeError,umvirEscape,@Spell

" The phrases of a class and the patterns of a command: `{ {brass lamp} {lamp} }`.
syntax match umvirClassName /\h\w*/ contained nextgroup=umvirPhrases skipwhite skipnl skipempty
syntax region umvirPhrases matchgroup=umvirBrace start=/{/ end=/}/ contained contains=umvirPhrase,umvirComment
syntax region umvirPhrase matchgroup=umvirPhraseBrace start=/{/ end=/}/ contained contains=umvirComment

" Strings and comments may run over many lines; game sources are small enough to read from
" the start.
syntax sync fromstart

highlight default link umvirType Type
highlight default link umvirStructure Structure
highlight default link umvirConditional Conditional
highlight default link umvirRepeat Repeat
highlight default link umvirStatement Statement
highlight default link umvirOperator Operator
highlight default link umvirComparison Operator
highlight default link umvirPredefined Special
highlight default link umvirNumber Number
highlight default link umvirString String
highlight default link umvirEscape SpecialChar
highlight default link umvirEscapeError Error
highlight default link umvirBadChar Error
highlight default link umvirComment Comment
highlight default link umvirTodo Todo
highlight default link umvirInclude Include
highlight default link umvirIncluded String
highlight default link umvirClassName Identifier
highlight default link umvirPhrase Constant
highlight default link umvirPhraseBrace Delimiter
highlight default link umvirBrace Delimiter

let b:current_syntax = 'umvir'

let &cpo = s:cpo_save
unlet s:cpo_save
