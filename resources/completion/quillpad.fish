# fish completion for quillpad

complete -c quillpad -f
complete -c quillpad -n __fish_is_first_arg -l add -d 'Add a task: open its editor in front, or store TEXT at once'
