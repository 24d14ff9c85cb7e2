"""The sentences of every text file in a folder, split by clausemill on a Dask cluster.

    python3 folder_sentences.py FOLDER                               # two local workers
    python3 folder_sentences.py FOLDER --scheduler tcp://HOST:8786   # a running cluster

Prints one line a file: its name, a tab and how many sentences it has. Every worker needs the
clausemill module (Debian: the python3-clausemill package) and the same Python. The files are
read here and sent to the workers, so the workers need not see the folder; at most a few files
a worker thread are on their way at once, so a large folder does not fill this machine's memory.
"""

import argparse
import pathlib

import clausemill
from dask.distributed import Client, LocalCluster, as_completed


def text_files(folder):
    """The folder's *.txt files, by name."""
    return sorted(path for path in pathlib.Path(folder).glob("*.txt") if path.is_file())


def local_sentences(folder):
    """{file name: its sentences} on this process alone: what the cluster must give too."""
    return {path.name: clausemill.sentences(path.read_bytes()) for path in text_files(folder)}


def cluster_sentences(folder, client, in_flight=None):
    """{file name: its sentences} for the folder's text files, split on the client's workers."""
    limit = in_flight or 2 * max(1, sum(client.nthreads().values()))
    names = {}
    results = {}
    pending = as_completed()

    def collect(future):
        results[names.pop(future)] = future.result()

    for path in text_files(folder):
        if pending.count() >= limit:
            collect(next(pending))
        # pure=False: two files with the same bytes are still two tasks.
        future = client.submit(clausemill.sentences, path.read_bytes(), pure=False)
        names[future] = path.name
        pending.add(future)
    for future in pending:
        collect(future)
    return dict(sorted(results.items()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", help="folder of .txt files")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--workers", type=int, default=2,
                        help="workers of the local cluster made without --scheduler (default 2)")
    arguments = parser.parse_args()
    if arguments.scheduler:
        client = Client(arguments.scheduler)
        cluster = None
    else:
        cluster = LocalCluster(n_workers=arguments.workers, threads_per_worker=1,
                               host="127.0.0.1", dashboard_address=None)
        client = Client(cluster)
    try:
        for name, sentences in cluster_sentences(arguments.folder, client).items():
            print(f"{name}\t{len(sentences)}")
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


if __name__ == "__main__":
    main()
