" Detects UMVIR game sources. They end in `.s`, as assembler files do, so a `.s` file is taken
" for a game only when it starts like one: past blank lines, `//` and `/* */` comments and
" `#include "..."` lines, the first line opens a declaration (`class`, `property`, `method`, or
" an `int`, `string` or `object` variable). A file of nothing but includes is a game too.
" A modeline in the first or last five lines makes any `.s` file a game:
"   // vim: set filetype=umvir:

function! s:StartsLikeGame() abort
  let l:in_comment = 0
  let l:includes = 0
  for l:line in getline(1, 100)
    if l:in_comment
      let l:end = matchend(l:line, '\*/')
      if l:end < 0
        continue
      endif
      let l:in_comment = 0
      let l:line = strpart(l:line, l:end)
    endif
    " Comments that open and close on the line go; one left open runs on to later lines.
    let l:line = substitute(l:line, '/\*.\{-}\*/', ' ', 'g')
    let l:open = match(l:line, '/\*')
    if l:open >= 0
      let l:in_comment = 1
      let l:line = strpart(l:line, 0, l:open)
    endif
    let l:line = substitute(l:line, '//.*', '', '')
    if l:line =~# '^\s*$'
      continue
    endif
    if l:line =~? '^\s*#include\s*"'
      let l:includes += 1
      continue
    endif
    return l:line =~? '^\s*\%(class\|property\|method\)\%(\s\|$\)'
          \ || l:line =~? '^\s*\%(int\|string\|object\)\s\+\h\w*\s*\%($\|\h\)'
  endfor
  return l:includes > 0
endfunction

" Whether a modeline in the first or last five lines sets the filetype umvir. It is read here,
" before Vim applies it, so that the file is a game from the start (and even where 'modeline'
" is off, as it is for root).
function! s:ModelineNamesGame() abort
  let l:last = line('$')
  let l:numbers = uniq(sort(range(1, min([5, l:last])) + range(max([1, l:last - 4]), l:last), 'n'))
  for l:number in l:numbers
    if getline(l:number) =~# '\%(^\|\s\)\%(vi\|vim\|ex\):.*\<\%(filetype\|ft\)=umvir\>'
      return 1
    endif
  endfor
  return 0
endfunction

" Takes a game source for one. This runs after Vim's own detection of `.s` files, which has
" already made the file assembler, so the filetype is set, not merely offered; the assembler
" plugin may have left its flag without a way to undo it, which would keep the game's plugin
" from loading, so the flags go first.
function! s:SetGame() abort
  if &filetype !=# 'umvir'
    unlet! b:did_ftplugin b:did_indent
    set filetype=umvir
  endif
endfunction

autocmd BufNewFile,BufRead *.s if s:StartsLikeGame() || s:ModelineNamesGame() | call s:SetGame() | endif
