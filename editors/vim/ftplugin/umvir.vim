" Vim settings for UMVIR game sources: the comment leaders, for formatting and commenting out
" (`//`, and `/* */` blocks with a `*` on each inner line).

if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=//\ %s
setlocal comments=s1:/*,mb:*,ex:*/,://
setlocal formatoptions-=t formatoptions+=croql

let b:undo_ftplugin = 'setlocal commentstring< comments< formatoptions<'
