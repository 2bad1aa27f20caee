#!/usr/bin/env bash
# pagora-cli over a real web server and a real link: ten books, one after
# another, at -j 10, beside one `curl -Z --parallel-max 10` for the same
# images. The link and the server are those of bench-link.sh: nginx in a
# network namespace of its own, behind a user-space delay line of 25 ms each
# way and 50 Mbit/s (pagora_bench delay-line). Each book is the benchmark's
# book under an address and a title of its own; its page is loaded as a user
# gives it, so each book's time includes its load. Prints a Markdown table;
# root only.
#   scripts/bench-cli-link.sh PAGORA_BENCH PAGORA_CLI BOOK_FOLDER PAGES REPETITIONS
set -euo pipefail

if [ "$(id -u)" != 0 ]; then
    echo "bench-cli-link: not root, so no network namespaces: nothing measured" >&2
    exit 0
fi

bench=$(realpath "$1") cli=$(realpath "$2") book=$(realpath "$3") pages=$4 repetitions=$5
books=10
client=pagora-cli-bench-client server=pagora-cli-bench-server
client_address=10.200.0.1 server_address=10.200.0.2
work=$(mktemp -d /tmp/pagora-cli-link.XXXXXX)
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
"$bench" delay-line "$client" ctun0 "$server" ctun1 25000 50 >"$work/delay-line.out" &
pids+=($!)
for _ in $(seq 100); do grep -q ready "$work/delay-line.out" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$work/delay-line.out" || { echo "bench-cli-link: the delay line did not start" >&2; exit 1; }
ip -n "$client" addr add "$client_address/30" dev ctun0
ip -n "$client" link set ctun0 up
ip -n "$server" addr add "$server_address/30" dev ctun1
ip -n "$server" link set ctun1 up

# Ten book pages, each naming its own folder: /books/N/files/mobile/ is the
# benchmark book's image folder under another address.
mkdir -p "$work/pages"
for n in $(seq "$books"); do
    sed -e "s|title: \"[^\"]*\"|title: \"基准测试之书 $n\"|" \
        -e "s|@ORIGIN@/fast/index.html|http://$server_address/books/$n/index.html|" \
        -e "s|pages: \"[0-9]*\"|pages: \"$pages\"|" \
        "$book/book.html" >"$work/pages/$n.html"
done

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
    server {
        listen $server_address:80;
        location /pages/ { alias $work/pages/; }
        location ~ ^/books/[0-9]+/files/mobile/(.*)\$ { alias $book/files/mobile/\$1; }
    }
}
CONF
ip netns exec "$server" nginx -c "$work/nginx.conf"

addresses=()
for n in $(seq "$books"); do addresses+=("http://$server_address/pages/$n.html"); done

measure() {
    local what=$1 out="$work/out"
    rm -rf "$out" && mkdir -p "$out"
    local start end
    start=$(date +%s.%N)
    case $what in
        cli) ip netns exec "$client" "$cli" -q -j 10 -o "$out" "${addresses[@]}" ;;
        curl) ip netns exec "$client" curl -sf -Z --parallel-max 10 --no-progress-meter -o "$out/#1-#2.jpg" \
                  "http://$server_address/books/[1-$books]/files/mobile/[1-$pages].jpg" ;;
    esac
    end=$(date +%s.%N)
    if [ "$what" = cli ]; then
        [ "$(find "$out" -name '*.pdf' | wc -l)" = "$books" ] || { echo "bench-cli-link: not every PDF" >&2; return 1; }
    else
        [ "$(ls "$out" | wc -l)" = "$((books * pages))" ] || { echo "bench-cli-link: not every image" >&2; return 1; }
    fi
    echo "$end - $start" | bc -l
}

summary() { sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                               printf "%.2f %.2f %.2f\n", m, v[1], v[NR] }'; }
declare -A median range
for what in cli curl; do
    echo "  $what" >&2
    times=()
    for r in $(seq 0 "$repetitions"); do # run 0 is a warm-up
        t=$(measure "$what")
        [ "$r" -gt 0 ] && times+=("$t")
    done
    read -r m lo hi < <(printf '%s\n' "${times[@]}" | summary)
    median[$what]=$m
    range[$what]="$lo–$hi"
done

image_bytes=$(for page in $(seq "$pages"); do stat -c %s "$book/files/mobile/$page.jpg"; done | paste -sd+ | bc)
floor=$(echo "$books * $image_bytes * 8 / 50000000" | bc -l)
echo
echo "| $books books of $pages pages over the link, http | median s | min–max s | × curl -Z | × bandwidth floor |"
echo "|---|---|---|---|---|"
for what in cli curl; do
    label="pagora-cli -j 10, the ten book addresses (each book loaded, then downloaded)"
    [ "$what" = curl ] && label="curl -Z --parallel-max 10, the same images (one URL range)"
    printf '| %s | %s | %s | %.2f | %.2f |\n' "$label" "${median[$what]}" "${range[$what]}" \
        "$(echo "${median[$what]} / ${median[curl]}" | bc -l)" "$(echo "${median[$what]} / $floor" | bc -l)"
done
printf '| bandwidth floor: %.2f MB at 50 Mbit/s | %.2f | | | 1.00 |\n' \
    "$(echo "$books * $image_bytes / 1000000" | bc -l)" "$floor"
echo
echo "Link: 25 ms each way (50 ms round trip), 50 Mbit/s each way; nginx $(nginx -v 2>&1 | sed 's/.*\///');"
echo "$repetitions runs after a warm-up."
