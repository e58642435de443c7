"""kelv.dask.format on a local cluster of two worker processes, on the
loopback interface only, against the same formatting in this process."""

import os

import numpy as np
import pandas as pd
import pytest

import kelv
import kelv.dask

dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")

ROWS = 2_000_000
LOOPBACK_ANY_PORT = "127.0.0.1:0"
PARTITIONS = 10


@pytest.fixture(scope="module")
def client():
    # Worker processes import kelv from where this process found it.
    package_root = os.path.dirname(os.path.dirname(kelv.__file__))
    paths = [package_root] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p]
    os.environ["PYTHONPATH"] = os.pathsep.join(dict.fromkeys(paths))
    # Every server of the cluster, the scheduler's and the workers' HTTP
    # ones included, on the loopback interface and a port of its own.
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                       scheduler_port=0, dashboard_address=LOOPBACK_ANY_PORT,
                                       worker_dashboard_address=LOOPBACK_ANY_PORT, silence_logs=40)
    with cluster, distributed.Client(cluster) as c:
        addresses = [cluster.scheduler_address, *c.scheduler_info()["workers"]]
        assert all(a.startswith("tcp://127.0.0.1:") for a in addresses), addresses
        yield c


@pytest.fixture(scope="module")
def frame():
    rng = np.random.default_rng(1960)
    seconds = rng.uniform(-40 * 365.25 * 86400, 40 * 365.25 * 86400, ROWS)  # 1920 to 2000
    seconds[rng.integers(0, ROWS, ROWS // 100)] = np.nan
    seconds[::1000] = 1e300                                               # stars
    data = pd.DataFrame({"when": seconds, "n": np.arange(ROWS)}, index=pd.RangeIndex(ROWS) * 3)
    return data


def test_cluster_fields_equal_one_process(client, frame):
    data = dd.from_pandas(frame, npartitions=PARTITIONS)
    assert data.npartitions >= 8
    wide = kelv.dask.format(data["when"], "DTWKDATX")
    short = kelv.dask.format(data["when"], "DTDATE", 9, threads=2)
    # The meta is known without a computation.
    assert wide.dtype == object and wide.name == "when"

    got_wide, got_short = client.gather([client.compute(wide), client.compute(short)])
    expected_wide = kelv.format(frame["when"], "DTWKDATX")
    expected_short = kelv.format(frame["when"], "DTDATE", 9)
    assert got_wide.index.equals(frame.index) and got_wide.name == "when"
    assert (got_wide == expected_wide).all() and (got_short == expected_short).all()
    assert (expected_wide.str.strip() == ".").sum() > 0 and (expected_wide == "*" * 29).sum() > 0

    # Each worker opened its one host and keeps it.
    def default_host():
        return None if kelv._hosts._default is None else id(kelv._hosts._default)

    hosts = client.run(default_host)
    client.gather(client.compute(kelv.dask.format(data["when"], "DTDATE")))
    assert len(hosts) == 2 and None not in hosts.values() and client.run(default_host) == hosts


def test_arguments_are_checked_before_anything_runs():
    series = dd.from_pandas(pd.Series([0.0]), npartitions=1)
    with pytest.raises(kelv.FormatError):
        kelv.dask.format(series, "DTNOPE")
    with pytest.raises(kelv.WidthError):
        kelv.dask.format(series, "DTDATE", 12)
    with pytest.raises(TypeError):
        kelv.dask.format(pd.Series([0.0]), "DTDATE")
