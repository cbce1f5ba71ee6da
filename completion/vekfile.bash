# bash completion for vekfile.
#
# Every list comes from the program itself (vekfile -pa complete=LIST prints one word a
# line), so options, file types and keywords added to the program are completed without
# changing this file:
#   -<Tab>                     option names, short and full
#   -if / -of <Tab>            the file types of the name-convention file in force, read as
#                              the program reads it (-nc, -fp, -df and -na of this command
#                              line, the environment, the defaults files)
#   -ou / -pa / -me <Tab>      output keywords, parameter words, message levels, also after a
#                              comma
#   -nc <Tab>, other words     file names; the path options complete directories

# The words of one list, from the program being completed. Only the options that decide
# which name-convention file is read are passed on; message settings become "none" so that
# completing never writes to a message file.
_vekfile_words() {
  local list=$1 prog=${COMP_WORDS[0]:-vekfile}
  local -a pass=()
  local i word name
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    name=${word#-}
    name=${name#-}
    name=${name%%=*}
    [[ $word == -* ]] || continue
    case ${name,,} in
      nc | name_conv | fp | file_path | df | default | na | name) ;;
      *) continue ;;
    esac
    pass+=("$word")
    # The value: in the word itself (-nc=FILE), the next word, or the one after a separate
    # "=" (bash splits NAME=VALUE when "=" is one of its word breaks).
    if [[ $word == *=* ]]; then
      continue
    elif [[ ${COMP_WORDS[i + 1]} == = ]] && ((i + 2 < COMP_CWORD)); then
      pass+=("${COMP_WORDS[i + 2]}")
      ((i += 2))
    elif ((i + 1 < COMP_CWORD)) && [[ ${COMP_WORDS[i + 1]} != -* ]]; then
      pass+=("${COMP_WORDS[i + 1]}")
      ((i++))
    fi
  done
  prog=${prog/#\~/$HOME}
  "$prog" "${pass[@]}" -me none -pa "complete=$list" 2>/dev/null
}

# COMPREPLY: each line of `words` that begins with `item`, after `head`. The words are
# compared as plain text (compgen -W would expand them, and they come from files).
_vekfile_match() {
  local words=$1 item=$2 head=$3 word
  COMPREPLY=()
  while IFS= read -r word; do
    [[ -n $word && $word == "$item"* ]] && COMPREPLY+=("$head$word")
  done <<<"$words"
}

# Complete the last item of a comma-separated list from the words of `list`; `signs` are
# characters that may lead an item (the + and - of message levels).
_vekfile_list() {
  local list=$1 cur=$2 signs=$3
  local head= item=$cur
  if [[ $cur == *,* ]]; then
    head=${cur%,*},
    item=${cur##*,}
  fi
  if [[ -n $signs && -n $item && $signs == *"${item:0:1}"* ]]; then
    head+=${item:0:1}
    item=${item:1}
  fi
  _vekfile_match "$(_vekfile_words "$list")" "$item" "$head"
  # A word that takes a value ("NAME=") is followed by its value, not by a blank.
  if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
    compopt -o nospace 2>/dev/null
  fi
  return 0
}

_vekfile() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # -ou=file,<Tab>: bash hands "=" over as a word of its own.
  if [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == = ]]; then
    cur=
  fi
  COMPREPLY=()

  if [[ $prev == -* ]]; then
    local name=${prev#-}
    name=${name#-}
    case ${name,,} in
      ou | output) _vekfile_list output "$cur"; return 0 ;;
      pa | parameter) _vekfile_list parameter "$cur"; return 0 ;;
      me | message) _vekfile_list message "$cur" +-; return 0 ;;
      if | in_file | of | out_file) _vekfile_list types "$cur"; return 0 ;;
      fp | file_path | dp | data_path | cp | con_path | gp | grid_path | rp | raw_path | \
        ip | image_path | wp | watch_path | tp | text_path | mp | model_path | sp | sat_path)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return 0
        ;;
    esac
  fi

  if [[ $cur == -* ]]; then
    _vekfile_match "$(_vekfile_words options)" "$cur" ""
    return 0
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  return 0
}
complete -F _vekfile vekfile
