" Detects UMVIR game sources. They end in `.s`, as assembler files do, so a `.s` file is taken
" for a game only when it starts like one: past blank lines, `//` and `/* */` comments and
" `#include "..."` lines, the first line opens a declaration (`class`, `property`, `method`, or
" an `int`, `string` or `object` variable). A file of nothing but includes is a game too.
" A modeline near the start or end of a file settles it either way:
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

" Runs after Vim's own detection of `.s` files, so the filetype is set, not merely offered.
autocmd BufNewFile,BufRead *.s if s:StartsLikeGame() | set filetype=umvir | endif
