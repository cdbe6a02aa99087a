"""The command line as scripts and CI run it: no display at all, its output
read from pipes, its status taken. On Windows through Quillmere.com, typed
in cmd.exe."""

import os
import pty
import shutil
import signal
import subprocess

from .common import check, german_session, running, wait_for

USAGE = "Usage:\n  quillmere merge OLD NEW OUTPUT\n"


def command(install, args, env=None, cwd=None):
    """Runs the program with 'args' as a user types them, with no display;
    returns its status, standard output and standard error."""
    env = dict(env or install.env)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    if install.wine:
        # As cmd.exe finds it: "quillmere" in the program's folder is the
        # console program, Quillmere.com, before Quillmere.exe.
        # With GNU msgmerge.exe beside it, as the downloads bring it.
        com = os.path.join(install.dir, "Quillmere.com")
        if not os.path.exists(com):
            shutil.copy2(os.path.join(os.path.dirname(install.source), "Quillmere.com"), com)
            shutil.copy(os.path.join(os.environ["QUILLMERE_MSGMERGE_DIR"], "msgmerge.exe"),
                        install.dir)
        # Wine quotes each argument as a Windows command line does.
        argv, cwd = [install.wine, "cmd", "/c", "quillmere", *args], install.dir
    else:
        argv = [install.exe, *args]
    done = subprocess.run(argv, env=env, cwd=cwd, capture_output=True, timeout=300)
    text = lambda b: b.decode("utf-8").replace("\r\n", "\n")
    return done.returncode, text(done.stdout), text(done.stderr)


def reference(old, new):
    return subprocess.run(["msgmerge", "--no-fuzzy-matching", old, new], capture_output=True,
                          check=True).stdout


def translations(catalog):
    """How many translations a catalog has (it has no fuzzy or obsolete ones)."""
    stats = subprocess.run(["msgfmt", "--statistics", "-o", "/dev/null", catalog],
                           capture_output=True, text=True, env=dict(os.environ, LC_ALL="C")).stderr
    return int(stats.split()[0])


def proves(line, n):
    """Whether 'line' says that all n translations are in the output, the
    number as the C locale or an English one writes it (Wine's default)."""
    return any(f"All {number} translations of the old catalog are in the output." in line
               for number in (str(n), f"{n:,}"))


def contents(folder):
    result = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                result[name] = f.read()
    return result


def real_catalog_folder(root, languages):
    """Real catalogs (coreutils', from Debian's package) of several languages
    and their template, copied into a folder named in several scripts."""
    source = os.environ["QUILLMERE_REAL_CATALOGS"]
    folder = os.path.join(root, "catalogs каталоги 日本語")
    os.makedirs(folder)
    for lang in languages:
        shutil.copy(os.path.join(source, lang + ".po"), folder)
    shutil.copy(os.path.join(source, "coreutils.pot"), root)
    return folder, os.path.join(root, "coreutils.pot")


def command_line(install):
    """Help, version and usage errors, each with its status; merge as the
    Merge button does, and its failure, in English and in German."""
    root = os.path.dirname(install.dir)
    folder, template = real_catalog_folder(root, ["de", "fr"])
    empty = os.path.join(root, "empty")
    os.makedirs(empty)
    p = install.path

    status, out, err = command(install, ["--version"])
    check(status == 0 and out.startswith("Quillmere ") and not err, f"--version: {status} {out!r}")
    status, out, err = command(install, ["--help"])
    check(status == 0 and out.startswith(USAGE) and "--output-dir" in out and not err,
          f"--help: {status} {out!r} {err!r}")
    # A one-line reason, then the usage, on standard error; nothing done.
    before = contents(folder)
    for args, reason in (
            (["frob"], 'unknown command "frob"'),
            (["merge", "a.po", "b.po"], "merge takes three paths"),
            (["update", "-x", p(template), p(folder)], "unknown option -x"),
            (["update", "--output-dir"], "the option --output-dir needs a folder"),
            (["update", p(template)], "update takes a template and at least one"),
            (["update", "--output-dir", p(os.path.join(root, "nowhere")), p(template), p(folder)],
             "is not a folder"),
            (["update", p(template), p(empty)], "holds no catalogs (.po files)"),
            (["update", "--output-dir", p(empty), p(template), p(folder),
              p(os.path.join(folder, "de.po"))], "two catalogs would be merged into the same file")):
        status, out, err = command(install, args)
        first, usage = err.split("\n", 1)
        check(status == 2 and not out and first.startswith("quillmere: ") and reason in first
              and usage.startswith(USAGE), f"{args}: status {status}, {err!r}")
    check(contents(folder) == before and not os.listdir(empty), "a usage error changed files")

    # merge: the box's text and msgmerge's bytes; a failure leaves the output.
    old, out_po = os.path.join(folder, "de.po"), os.path.join(root, "out.po")
    status, out, err = command(install, ["merge", p(old), p(template), p(out_po)])
    n = translations(old)
    check(status == 0 and out.startswith("Finished\n\n") and proves(out, n),
          f"merge: {status} {out!r} {err!r}")
    with open(out_po, "rb") as f:
        check(f.read() == reference(old, template), "merge: not msgmerge's bytes")
    with open(out_po, "wb") as f:
        f.write(b"as it was")
    status, out, err = command(install, ["merge", p(os.path.join(root, "missing.po")),
                                         p(template), p(out_po)])
    check(status == 1 and not out and "please check your file path" in err,
          f"a failed merge: {status} {out!r} {err!r}")
    with open(out_po, "rb") as f:
        check(f.read() == b"as it was", "a failed merge changed the output")

    # The question before most translations become obsolete has no one to
    # answer it here: refused, with the reason, the output as it was.
    other = os.path.join(root, "other.pot")
    with open(other, "w") as f:
        f.write('msgid "Another product"\nmsgstr ""\n')
    status, out, err = command(install, ["merge", p(old), p(other), p(out_po)])
    check(status == 1 and not out and "would become obsolete" in err and
          "no one can answer that on the command line" in err, f"the question: {status} {err!r}")
    with open(out_po, "rb") as f:
        check(f.read() == b"as it was", "the unanswered question changed the output")

    if not install.wine:
        names_charsets(install, root, old, template)

    # German, whatever the display (there is none), with the catalogs beside
    # the program as a build and the downloads have them; msgmerge's German
    # "done." is no warning of its.
    shutil.copytree(os.path.join(os.path.dirname(install.source), "locale"),
                    os.path.join(install.dir, "locale"))
    env = dict(install.env, **german_session(root))
    status, out, err = command(install, ["merge", p(old), p(template), p(out_po)], env)
    check(status == 0 and out.startswith("Fertig\n\n") and "msgmerge" not in out,
          f"in German: {status} {out!r}")
    status, out, err = command(install, ["frob"], env)
    check(status == 2 and err.splitlines()[1] == "Aufruf:", f"in German: {err!r}")


def names_charsets(install, root, old, template):
    """A file name that is no UTF-8 (from an old archive, say) is that very
    file, as in the dialog; one that is no text in the locale's multibyte
    charset is refused, rather than merged into a file of another name."""
    # The inputs under names that are ASCII, and so text in any charset.
    old = shutil.copy(old, os.path.join(root, "old.po"))
    odd = os.fsencode(os.path.join(root, "odd-")) + b"\xff.po"
    with open(odd, "wb") as f:
        f.write(b"as it was")
    locales = os.path.join(root, "euc-locales")
    os.makedirs(locales)
    subprocess.run(["localedef", "-i", "ja_JP", "-f", "EUC-JP",
                    os.path.join(locales, "ja_JP.EUC-JP")], check=True)
    status, out, err = command_bytes(install, ["merge", old, template, odd],
                                     dict(install.env, LOCPATH=locales, LC_ALL="ja_JP.EUC-JP"))
    check(status == 2 and b"odd-\\377.po" in err, f"a name no EUC-JP: {status} {err!r}")
    with open(odd, "rb") as f:
        check(f.read() == b"as it was", "a name no EUC-JP: the file was written")
    names = sorted(os.listdir(os.fsencode(root)))
    status, out, err = command_bytes(install, ["merge", old, template, odd],
                                     dict(install.env, LC_ALL="C.UTF-8"))
    check(status == 0, f"a name no UTF-8: {status} {err!r}")
    with open(odd, "rb") as f:
        check(f.read() == reference(old, template), "a name no UTF-8: not that file merged")
    check(sorted(os.listdir(os.fsencode(root))) == names, "a name no UTF-8: another file made")


def command_bytes(install, args, env):
    """The program run as command() runs it on Linux, its output as bytes."""
    env = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    done = subprocess.run([install.exe, *args], env=env, capture_output=True, timeout=300)
    return done.returncode, done.stdout, done.stderr


def lossy_msgmerge(root, standin):
    """A msgmerge that loses translations of any catalog named lose.po (the
    stand-in's, which knows one-line messages only) and is GNU msgmerge for
    the rest."""
    folder = os.path.join(root, "lossy")
    os.makedirs(folder)
    with open(os.path.join(folder, "msgmerge"), "w") as f:
        f.write("#!/bin/sh\n"
                f'case "$*" in *lose.po*) exec {standin} "$@";; esac\n'
                'exec /usr/bin/msgmerge "$@"\n')
    os.chmod(os.path.join(folder, "msgmerge"), 0o755)
    return folder


def on_terminal(argv, env):
    """What the program writes to standard error when that is a terminal."""
    master, slave = pty.openpty()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=slave)
    os.close(slave)
    shown = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the terminal's other end closed
            break
        if not chunk:
            break
        shown += chunk
    os.close(master)
    proc.wait(timeout=60)
    return shown.decode("utf-8")


def update(install):
    """update with real catalogs of several languages and their template:
    into a folder and in place, each catalog msgmerge's bytes with its line;
    a broken catalog, a missing one and (Linux) one whose merge would lose a
    translation each fail alone, as they were, the status then 1."""
    root = os.path.dirname(install.dir)
    languages = ["de", "fr", "ja", "ru", "zh_CN"]
    folder, template = real_catalog_folder(root, languages)
    p = install.path
    references = {lang: reference(os.path.join(folder, lang + ".po"), template)
                  for lang in languages}
    counts = {lang: translations(os.path.join(folder, lang + ".po")) for lang in languages}

    def check_merged(out, lang, path, name):
        with open(path, "rb") as f:
            check(f.read() == references[lang], f"{path}: not msgmerge's bytes")
        line = next((l for l in out.splitlines() if l.startswith(name + ": ")), "")
        check(line.startswith(name + ": Finished. ") and proves(line, counts[lang]),
              f"{lang}'s line: {line!r}")

    into = os.path.join(root, "into")
    os.makedirs(into)
    before = contents(folder)
    status, out, err = command(install, ["update", "--output-dir", p(into), p(template), p(folder)])
    # No progress in a log.
    check(status == 0 and out.endswith("5 catalogs merged.\n") and not err,
          f"update: {status} {out!r} {err!r}")
    check(contents(folder) == before, "--output-dir changed the catalogs")
    for lang in languages:
        check_merged(out, lang, os.path.join(into, lang + ".po"),
                     p(os.path.join(folder, lang + ".po")))

    if not install.wine:
        # On a terminal, the progress, redrawn on its last line.
        shown = on_terminal([install.exe, "update", template, folder], install.env)
        check("\r[" in shown and "of 5 catalogs done" in shown, f"no progress shown: {shown!r}")
        for lang in languages:
            with open(os.path.join(folder, lang + ".po"), "rb") as f:
                check(f.read() == references[lang], f"{lang} was not updated in place")

    broken = os.path.join(folder, "broken.po")
    with open(broken, "w") as f:
        f.write('msgid "unterminated\n')
    missing = os.path.join(root, "missing.po")
    args = ["update", p(template), p(folder), p(missing)]
    env = install.env
    if not install.wine:
        shutil.copy(os.path.join(folder, "de.po"), os.path.join(folder, "lose.po"))
        standin = os.path.join(os.path.dirname(os.path.dirname(install.source)), "standin",
                               "msgmerge")
        env = dict(env, PATH=lossy_msgmerge(root, standin) + ":" + os.environ["PATH"])
    failing = {name: contents(folder).get(name) for name in ("broken.po", "lose.po")}
    status, out, err = command(install, args, env)
    failed = 3 if not install.wine else 2
    check(status == 1 and out.endswith(f"5 catalogs merged, {failed} failed.\n"),
          f"update with failures: {status} "
          f"{[line for line in out.splitlines() if ': Finished. ' not in line]} {err!r}")
    for lang in languages:
        name = os.path.join(folder, lang + ".po")
        check_merged(out, lang, name, p(name))
    lines = out.splitlines()
    for name, why in (("broken.po", ""), ("lose.po", "msgmerge left out"), (missing, "")):
        path = name if os.path.isabs(name) else os.path.join(folder, name)
        if install.wine and name == "lose.po":
            continue
        line = next((l for l in lines if l.startswith(p(path) + ": ")), "")
        check(line.startswith(p(path) + ": not merged, left as it was: ") and why in line,
              f"{name}'s line: {line!r}")
        if not os.path.isabs(name):
            check(contents(folder)[name] == failing[name], f"{name} changed")
    check(not os.path.exists(missing), "a missing catalog was made")


def update_stopped(install):
    """Ctrl+C (SIGINT to the job) mid-update, and SIGTERM: the catalogs merged by then are
    merged, the one whose msgmerge still runs is exactly as it was, and
    msgmerge ends with it; the summary says so, the status is 1."""
    root = os.path.dirname(install.dir)
    folder, template = real_catalog_folder(root, ["de", "fr"])
    shutil.copy(os.path.join(folder, "de.po"), os.path.join(folder, "slow.po"))
    stalls = os.path.join(root, "stalls")
    os.makedirs(stalls)
    with open(os.path.join(stalls, "msgmerge"), "w") as f:
        f.write('#!/bin/sh\ncase "$*" in *slow.po*) printf ..... >&2; exec sleep 30;; esac\n'
                'exec /usr/bin/msgmerge "$@"\n')
    os.chmod(os.path.join(stalls, "msgmerge"), 0o755)
    env = dict(install.env, PATH=stalls + ":" + os.environ["PATH"])
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    references = {name: reference(os.path.join(folder, name), template)
                  for name in ("de.po", "fr.po")}
    source = os.environ["QUILLMERE_REAL_CATALOGS"]
    for sig in (signal.SIGINT, signal.SIGTERM):
        for name, lang in (("de.po", "de"), ("fr.po", "fr"), ("slow.po", "de")):
            shutil.copy(os.path.join(source, lang + ".po"), os.path.join(folder, name))
        slow_before = contents(folder)["slow.po"]
        log = os.path.join(root, "log")
        with open(log, "wb") as out:
            # In a process group of its own, as a shell's job is.
            proc = subprocess.Popen([install.exe, "update", template, folder], env=env,
                                    stdout=out, stderr=subprocess.PIPE, start_new_session=True)
        try:
            def stalled():
                ps = subprocess.run(["pgrep", "-P", str(proc.pid), "-x", "sleep"],
                                    capture_output=True, text=True).stdout.split()
                return ps if ps else None
            tool = wait_for(stalled, "the slow catalog's msgmerge did not start")[0]
            with open(log) as f:
                wait_for(lambda: f.seek(0) == 0 and f.read().count("Finished.") == 2,
                         "the other two did not end")
            # Ctrl+C: the terminal signals the whole job; SIGTERM: kill.
            if sig == signal.SIGINT:
                os.killpg(proc.pid, sig)
            else:
                proc.send_signal(sig)
            status = proc.wait(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
        with open(log) as f:
            out = f.read()
        check(status == 1 and out.endswith("2 catalogs merged, 1 stopped, left as it was.\n")
              and f"{os.path.join(folder, 'slow.po')}: stopped, left as it was." in out,
              f"{sig.name}: {status} {out!r}")
        after = contents(folder)
        check(after["slow.po"] == slow_before, f"{sig.name}: the stopped catalog changed")
        check(all(after[name] == references[name] for name in references),
              f"{sig.name}: a merged catalog is not msgmerge's bytes")
        wait_for(lambda: not running(tool), f"{sig.name}: msgmerge runs on", timeout=5)
