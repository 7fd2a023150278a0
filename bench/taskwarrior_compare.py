#!/usr/bin/env python3
"""Times quillpad-cli beside Taskwarrior on the same tasks, one run each, as ratios.

Makes N pending top-level tasks (the same texts, a third with due dates), stores them in a
fresh quillpad data folder (through `quillpad-cli ics import`) and in a fresh Taskwarrior
data folder (through `task import`), then times, each once after one untimed run that
warms the disk cache:
  the table of `quillpad-cli list`  beside  `task list`
  `quillpad-cli done TID` of one task  beside  `task N done` of the same task
Both print to a file at 120 columns. Wall time and peak RSS from /usr/bin/time when it is
there. Skips (exit 77) when `task` is missing: Debian's package `taskwarrior`.

Usage: taskwarrior_compare.py <quillpad-cli> [tasks]   (default 100000)
"""
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import uuid

SKIP = 77


def texts(count):
    words = ['call', 'buy', 'write', 'fix', 'plan', 'read', 'send', 'book', 'check', 'pay']
    things = ['the report', 'milk and bread', 'the dentist', 'the car', 'a gift for Ann',
              'the invoice', 'chapter 3', 'the tickets', 'the heating', 'the rent']
    for i in range(count):
        yield f'{words[i % 10].capitalize()} {things[(i // 10) % 10]} #{i}'


def due_of(i, start):
    return start + datetime.timedelta(days=i % 60) if i % 3 == 0 else None


def write_ics(path, items, stamp):
    lines = ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//bench//taskwarrior compare//EN']
    for uid, text, due in items:
        lines += ['BEGIN:VTODO', f'UID:{uid}', f'DTSTAMP:{stamp}', f'CREATED:{stamp}', f'SUMMARY:{text}',
                  'STATUS:NEEDS-ACTION']
        if due:
            lines.append(f'DUE;VALUE=DATE:{due:%Y%m%d}')
        lines.append('END:VTODO')
    lines.append('END:VCALENDAR')
    with open(path, 'w', encoding='utf-8', newline='\r\n') as f:
        f.write('\n'.join(lines) + '\n')


def write_taskwarrior_json(path, items, stamp):
    with open(path, 'w', encoding='utf-8') as f:
        for uid, text, due in items:
            task = {'uuid': uid, 'description': text, 'status': 'pending', 'entry': stamp}
            if due:
                task['due'] = f'{due:%Y%m%d}T000000Z'
            f.write(json.dumps(task) + '\n')


def timed(command, env, output):
    """Wall seconds and peak RSS in KB (None without /usr/bin/time) of one run."""
    gnu_time = shutil.which('time') or ('/usr/bin/time' if os.path.exists('/usr/bin/time') else None)
    with tempfile.NamedTemporaryFile('r') as report:
        full = [gnu_time, '-f', '%M', '-o', report.name] + command if gnu_time else command
        started = time.perf_counter()
        with open(output, 'w') as out:
            result = subprocess.run(full, env=env, stdout=out, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        wall = time.perf_counter() - started
        if result.returncode != 0:
            sys.exit(f'{" ".join(command)} failed ({result.returncode}): {result.stderr.decode()[-500:]}')
        rss = report.read().strip().splitlines()[-1] if gnu_time else None
    return wall, int(rss) if rss else None


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    cli = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    task = shutil.which('task')
    if not task:
        print('skipped: Taskwarrior (`task`, Debian package taskwarrior) is not installed')
        return SKIP
    version = subprocess.run([task, '--version'], capture_output=True, text=True).stdout.strip()

    with tempfile.TemporaryDirectory(prefix='quillpad-tw-') as work:
        home = os.path.join(work, 'quillpad')
        taskdata = os.path.join(work, 'taskwarrior')
        os.makedirs(home)
        os.makedirs(taskdata)
        taskrc = os.path.join(work, 'taskrc')
        with open(taskrc, 'w') as f:
            f.write(f'data.location={taskdata}\nconfirmation=off\nverbose=nothing\ndefaultwidth=120\n'
                    'color=off\nhooks=off\nnews.version=2.6.2\n')
        env = dict(os.environ, QUILLPAD_HOME=home, TASKRC=taskrc, TASKDATA=taskdata, COLUMNS='120',
                   XDG_RUNTIME_DIR=work)  # no running program of the user's is told anything

        now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        stamp = f'{now:%Y%m%dT%H%M%SZ}'
        start = now.date()
        items = [(str(uuid.uuid4()), text, due_of(i, start)) for i, text in enumerate(texts(count))]
        ics = os.path.join(work, 'tasks.ics')
        twjson = os.path.join(work, 'tasks.json')
        write_ics(ics, items, stamp)
        write_taskwarrior_json(twjson, items, stamp)

        fill = time.perf_counter()
        subprocess.run([cli, 'ics', 'import', ics], env=env, check=True, stdout=subprocess.DEVNULL)
        quill_fill = time.perf_counter() - fill
        fill = time.perf_counter()
        subprocess.run([task, 'import', twjson], env=env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        tw_fill = time.perf_counter() - fill

        # The same task on both sides: the middle one.
        middle = count // 2
        listed = subprocess.run([cli, 'list', '--json'], env=env, check=True, capture_output=True, text=True)
        tid = next(t['tid'] for t in json.loads(listed.stdout)['tasks'] if t['content'] == items[middle][1])
        short = tid.strip('{}')[:8]
        exported = subprocess.run([task, f'uuid:{items[middle][0]}', 'export'], env=env, check=True,
                                  capture_output=True, text=True)
        tw_id = str(json.loads(exported.stdout)[0]['id'])

        out = os.path.join(work, 'out.txt')
        rows = []
        timed([cli, 'list'], env, out)  # warm
        ql = timed([cli, 'list'], env, out)
        quill_lines = sum(1 for _ in open(out, encoding='utf-8'))
        timed([task, 'list'], env, out)
        tl = timed([task, 'list'], env, out)
        tw_lines = sum(1 for _ in open(out, encoding='utf-8'))
        rows.append(('list (table)', ql, tl))
        qd = timed([cli, 'done', short], env, out)
        td = timed([task, tw_id, 'done'], env, out)
        rows.append(('done of one task', qd, td))
        # Both completed the same task.
        shown = subprocess.run([cli, 'show', short], env=env, check=True, capture_output=True, text=True).stdout
        theirs = subprocess.run([task, f'uuid:{items[middle][0]}', 'export'], env=env, check=True,
                                capture_output=True, text=True).stdout
        if 'Complete:    yes' not in shown or json.loads(theirs)[0]['status'] != 'completed':
            sys.exit(f'done did not complete the task: {shown!r} {theirs!r}')

    print(f'{count} pending tasks; quillpad-cli beside {version and "Taskwarrior " + version}, one run each '
          f'(after one warm-up run of list)')
    print(f'filled in {quill_fill:.1f} s (ics import) and {tw_fill:.1f} s (task import); '
          f'list printed {quill_lines} and {tw_lines} lines')
    print(f'{"command":<18} {"quillpad-cli":>14} {"Taskwarrior":>14} {"ratio":>7} {"RSS ours":>10} {"RSS theirs":>11}')
    for name, (q_wall, q_rss), (t_wall, t_rss) in rows:
        rss = (f'{q_rss / 1024:>8.1f}MB {t_rss / 1024:>9.1f}MB' if q_rss and t_rss else '')
        print(f'{name:<18} {q_wall * 1000:>11.0f} ms {t_wall * 1000:>11.0f} ms {q_wall / t_wall:>7.2f} {rss}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
