#!/usr/bin/env bash
# The download over a real web server and a real link: nginx serves the book
# over http and over https (a test CA made for this run and trusted by the
# measured commands only), behind a link of 50 ms round trip and 50 Mbit/s
# between two network namespaces of this script (10.200.0.1 and 10.200.0.2,
# nothing routed elsewhere). The link is a user-space delay line over TUN
# devices (pagora_bench delay-line). Prints a Markdown table; root only.
#   scripts/bench-link.sh PAGORA_BENCH BOOK_FOLDER PAGES REPETITIONS
# PAGORA_BENCH_CONNECTIONS lists the thread counts (线程数) the program is
# measured with, each beside curl -Z with as many transfers at once (default
# "1 4 10 16"); PAGORA_BENCH_SCHEMES the schemes (default "http https");
# PAGORA_BENCH_FAULTS the fault rows: none, or every Nth image answering 503
# once with Retry-After: 1 (default "none 20 10").
set -euo pipefail

if [ "$(id -u)" != 0 ]; then
    echo "bench-link: not root, so no network namespaces: the rows over a real link are skipped" >&2
    exit 0
fi

bench=$(realpath "$1") book=$(realpath "$2") pages=$3 repetitions=$4
client=pagora-bench-client server=pagora-bench-server
client_address=10.200.0.1 server_address=10.200.0.2
work=$(mktemp -d /tmp/pagora-link.XXXXXX)
pids=()

cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
    ip netns del "$client" 2>/dev/null || true
    ip netns del "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for ns in "$client" "$server"; do
    ip netns del "$ns" 2>/dev/null || true
    ip netns add "$ns"
    ip -n "$ns" link set lo up
done

# The link: 25 ms each way, 50 Mbit/s each way.
"$bench" delay-line "$client" ptun0 "$server" ptun1 25000 50 >"$work/delay-line.out" &
pids+=($!)
for _ in $(seq 100); do grep -q ready "$work/delay-line.out" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$work/delay-line.out" || { echo "bench-link: the delay line did not start" >&2; exit 1; }
ip -n "$client" addr add "$client_address/30" dev ptun0
ip -n "$client" link set ptun0 up
ip -n "$server" addr add "$server_address/30" dev ptun1
ip -n "$server" link set ptun1 up

# A test CA and a certificate for the server's address.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Pagora benchmark CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" \
    -keyout "$work/ca.key" -out "$work/ca.crt" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=$server_address" \
    -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
printf 'subjectAltName=IP:%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$server_address" \
    >"$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.crt" -CAkey "$work/ca.key" -CAcreateserial \
    -days 2 -extfile "$work/server.ext" -out "$work/server.crt" 2>/dev/null
cat /etc/ssl/certs/ca-certificates.crt "$work/ca.crt" >"$work/trusted.crt"

# The faults: our own book server behind nginx, every Nth image 503 once
# (Retry-After: 1) under /faultyN/.
ip netns exec "$server" "$bench" serve "$book" 0 >"$work/faults.port" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/faults.port" ] && break; sleep 0.05; done
faults_port=$(head -n1 "$work/faults.port")

cat >"$work/nginx.conf" <<CONF
user root;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
    types { image/jpeg jpg; text/html html; }
    access_log off;
    sendfile on;
    keepalive_requests 10000;
    client_body_temp_path $work; proxy_temp_path $work; fastcgi_temp_path $work;
    uwsgi_temp_path $work; scgi_temp_path $work;
    upstream faults { server 127.0.0.1:$faults_port; keepalive 32; }
    server {
        listen $server_address:80;
        listen $server_address:443 ssl;
        ssl_certificate $work/server.crt;
        ssl_certificate_key $work/server.key;
        root $book;
        location /faulty {
            proxy_pass http://faults;
            proxy_http_version 1.1;
            proxy_set_header Connection "";
        }
    }
}
CONF
ip netns exec "$server" nginx -c "$work/nginx.conf"

# Runs a command in the client's namespace, trusting the test CA there only.
in_client() {
    ip netns exec "$client" unshare -m --propagation private sh -c \
        'mount --bind "$0" /etc/ssl/certs/ca-certificates.crt && exec "$@"' "$work/trusted.crt" "$@"
}

run=0
# One measured run: prints the seconds; fails unless the whole book arrived.
measure() {
    local what=$1 base=$2 out="$work/out"
    rm -rf "$out" && mkdir -p "$out"
    local start end
    start=$(date +%s.%N)
    case $what in
        program-*) in_client "$bench" download "$base" "$pages" "$out" "${what#program-}" >/dev/null ;;
        # curl waits as Retry-After asks, and keeps its other transfers going.
        curl-*) in_client curl -sf -Z --parallel-max "${what#curl-}" --retry 3 -o "$out/#1.jpg" \
                    "$base[1-$pages].jpg" ;;
    esac
    end=$(date +%s.%N)
    if [[ $what == program-* ]]; then
        [ -f "$out/bench.pdf" ] || { echo "bench-link: $what left no PDF" >&2; return 1; }
    else
        [ "$(ls "$out" | wc -l)" = "$pages" ] || { echo "bench-link: $what did not fetch every image" >&2; return 1; }
    fi
    echo "$end - $start" | bc -l
}

# Median and range of a list of numbers.
summary() { sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                               printf "%.2f %.2f %.2f\n", m, v[1], v[NR] }'; }

declare -A median range
rows=()
contenders=()
for connections in ${PAGORA_BENCH_CONNECTIONS:-1 4 10 16}; do contenders+=("program-$connections" "curl-$connections"); done
for scheme in ${PAGORA_BENCH_SCHEMES:-http https}; do
    for faults in ${PAGORA_BENCH_FAULTS:-none 20 10}; do
        for what in "${contenders[@]}"; do
            key="$scheme $faults $what"
            rows+=("$key")
            echo "  $key" >&2
            times=()
            for r in $(seq 0 "$repetitions"); do # run 0 is a warm-up
                run=$((run + 1))
                base="$scheme://$server_address/files/mobile/"
                [ "$faults" != none ] && base="$scheme://$server_address/faulty$faults/run$run/files/mobile/"
                t=$(measure "$what" "$base")
                [ "$r" -gt 0 ] && times+=("$t")
            done
            read -r m lo hi < <(printf '%s\n' "${times[@]}" | summary)
            median[$key]=$m
            range[$key]="$lo–$hi"
        done
    done
done

name() {
    case $1 in
        program-*) echo "Pagora, 线程数 ${1#program-}: 下载 to saved PDF" ;;
        curl-*) echo "curl -Z --parallel-max ${1#curl-} --retry 3 (URL range)" ;;
    esac
}

# The bandwidth floor: the images' bytes at the link's rate, 50 Mbit/s.
image_bytes=$(for page in $(seq "$pages"); do stat -c %s "$book/files/mobile/$page.jpg"; done | paste -sd+ | bc)
floor=$(echo "$image_bytes * 8 / 50000000" | bc -l)

echo
echo "| Download of the book over the link | faults | median s | min–max s | × curl -Z, as many at once | × bandwidth floor |"
echo "|---|---|---|---|---|---|"
for key in "${rows[@]}"; do
    read -r scheme faults what <<<"$key"
    connections=${what#*-}
    parallel=$(echo "${median[$key]} / ${median[$scheme $faults curl-$connections]}" | bc -l)
    over_floor=$(echo "${median[$key]} / $floor" | bc -l)
    fault_text=none
    [ "$faults" != none ] && fault_text="every ${faults}th image 503 once (Retry-After: 1)"
    printf '| %s, %s | %s | %s | %s | %.2f | %.2f |\n' "$(name "$what")" "$scheme" "$fault_text" \
        "${median[$key]}" "${range[$key]}" "$parallel" "$over_floor"
done
printf '| bandwidth floor: %.2f MB at 50 Mbit/s | | %.2f | | | 1.00 |\n' "$(echo "$image_bytes / 1000000" | bc -l)" "$floor"
echo
echo "Link: 25 ms each way (50 ms round trip), 50 Mbit/s each way; nginx $(nginx -v 2>&1 | sed 's/.*\///'),"
echo "$pages pages, $repetitions runs after a warm-up. Every faulted run ended with the whole book."
