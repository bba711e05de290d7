" Vim compiler file for umc, the UMVIR game compiler: `:compiler umvir`, then `:make`.
"
" :make compiles the current file (`umc [ARGS] FILE`; ARGS are what follows :make, such as
" `-I mylib`) and puts umc's messages in the quickfix list. umc prints one message a line:
"   Error line N: MESSAGE                 a line of the file compiled
"   Fatal Error line N: MESSAGE           the same, and compilation stopped there
"   Error line N in "FILE": MESSAGE       a line of an included file, FILE as umc opened it
"   Fatal Error line N in "FILE": MESSAGE
" A message about the file compiled does not name it, so those entries get their file from the
" command: after :make or :lmake, entries without a file are given the current file (the
" source the command compiled). A file of the kit's library is named by its path in the
" library folder; an entry for a file that is not found as named is looked for there.
" umc is looked for on PATH; set g:umvir_umc to use another one (build/bin/umc, say).

if exists('current_compiler')
  finish
endif
let current_compiler = 'umvir'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

execute 'CompilerSet makeprg=' . escape(get(g:, 'umvir_umc', 'umc') . ' $* %:S', ' \|"')
CompilerSet errorformat=Fatal\ %trror\ line\ %l\ in\ \"%f\":\ %m,
                       \%trror\ line\ %l\ in\ \"%f\":\ %m,
                       \Fatal\ %trror\ line\ %l:\ %m,
                       \%trror\ line\ %l:\ %m,
                       \%-G%.%#

" The folders where umc finds its library: share/umvir/lib beside an installed umc, lib/ of
" the source tree for the umc in build/bin/.
function! s:LibraryFolders() abort
  let l:umc = exepath(get(g:, 'umvir_umc', 'umc'))
  if l:umc ==# ''
    return []
  endif
  let l:bin = fnamemodify(resolve(l:umc), ':p:h')
  return filter([l:bin . '/../share/umvir/lib', l:bin . '/../../lib'], 'isdirectory(v:val)')
endfunction

" Gives the entries of umc's list their files: the compiled file where the message names none,
" the library's file where the named one is not found as named.
function! s:CompleteEntries(location_list) abort
  if get(b:, 'current_compiler', get(g:, 'current_compiler', '')) !=# 'umvir'
    return
  endif
  let l:entries = a:location_list ? getloclist(0) : getqflist()
  let l:source = expand('%:p')
  let l:library = s:LibraryFolders()
  let l:changed = 0
  for l:entry in l:entries
    if !l:entry.valid
      continue
    endif
    let l:name = l:entry.bufnr == 0 ? '' : bufname(l:entry.bufnr)
    if l:name ==# ''
      let l:entry.filename = l:source
    elseif !filereadable(l:name)
      let l:found = filter(map(copy(l:library), 'v:val . "/" . l:name'), 'filereadable(v:val)')
      if empty(l:found)
        continue
      endif
      let l:entry.filename = fnamemodify(l:found[0], ':p')
    else
      continue
    endif
    call remove(l:entry, 'bufnr')
    let l:changed = 1
  endfor
  if l:changed
    if a:location_list
      call setloclist(0, l:entries, 'r')
    else
      call setqflist(l:entries, 'r')
    endif
  endif
endfunction

augroup umvir_compiler
  autocmd!
  autocmd QuickFixCmdPost make call s:CompleteEntries(0)
  autocmd QuickFixCmdPost lmake call s:CompleteEntries(1)
augroup END

let &cpo = s:cpo_save
unlet s:cpo_save
