"""The sentences of every text file in a folder, split by clausemill on a Dask cluster.

    python3 folder_sentences.py FOLDER                               # two local workers
    python3 folder_sentences.py FOLDER --scheduler tcp://HOST:8786   # a running cluster

Prints one line a file: its name, a tab and how many sentences it has. The workers read the
files themselves, so only the files' paths travel to them and the sentences back: every worker
needs the clausemill module (Debian: the python3-clausemill package), the same Python, and the
folder at the same path (on a cluster of many machines, a shared file system). A run still going
after a second shows Dask's progress bar on standard error when that is a terminal; --progress
shows it always.
"""

import argparse
import contextlib
import pathlib
import sys

import clausemill
from dask.distributed import Client, LocalCluster, progress, wait


def text_files(folder):
    """The folder's *.txt files, by name."""
    return sorted(path for path in pathlib.Path(folder).glob("*.txt") if path.is_file())


def local_sentences(folder):
    """{file name: its sentences} on this process alone: what the cluster must give too."""
    return {path.name: clausemill.sentences(path) for path in text_files(folder)}


def cluster_sentences(folder, client, show_progress=None):
    """{file name: its sentences} for the folder's text files, split on the client's workers.
    show_progress: True shows Dask's progress bar, None shows it on a terminal once a second
    has passed, False never."""
    paths = text_files(folder)
    # pure=False: a run on a cluster that lives on reads the files again, which may have changed.
    futures = client.map(clausemill.sentences, paths, pure=False)
    if show_progress is None:
        show_progress = sys.stderr.isatty() and not finished_within(futures, 1.0)
    if show_progress:
        # The bar writes to standard output, which holds the results.
        with contextlib.redirect_stdout(sys.stderr):
            progress(futures)
    return {path.name: sentences for path, sentences in zip(paths, client.gather(futures))}


def finished_within(futures, seconds):
    try:
        wait(futures, timeout=seconds)
    except TimeoutError:
        return False
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", help="folder of .txt files")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--workers", type=int, default=2,
                        help="workers of the local cluster made without --scheduler (default 2)")
    parser.add_argument("--progress", action="store_true", default=None,
                        help="show Dask's progress bar however long the run")
    arguments = parser.parse_args()
    folder = pathlib.Path(arguments.folder)
    if not folder.exists():
        parser.error(f"no such folder: {folder}")
    if not folder.is_dir():
        parser.error(f"not a folder: {folder}")
    if arguments.scheduler:
        client = Client(arguments.scheduler)
        cluster = None
    else:
        cluster = LocalCluster(n_workers=arguments.workers, threads_per_worker=1,
                               host="127.0.0.1", dashboard_address=None)
        client = Client(cluster)
    try:
        results = cluster_sentences(folder.resolve(), client, arguments.progress)
    except clausemill.FileOpenError as error:
        sys.exit(f"{parser.prog}: {error} (the workers read the files: do they see the folder?)")
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    for name, sentences in results.items():
        print(f"{name}\t{len(sentences)}")


if __name__ == "__main__":
    main()
