#!/usr/bin/env bash
# The windows stage of the test script: builds the Windows program, its
# installer and zip and its core test programs with mingw-w64 (all left in
# build-windows/), then under Wine, in a fresh prefix:
#   1. the core suites through ctest, with the Wine server kept resident, and
#      the Win32 window's operations on a real window in Xvfb;
#   2. the black-box tests of pagora.exe in Xvfb and of pagora-cli.exe
#      (built natively, in build-windows/host, around loopback servers);
#   3. the installer: silent install, the installed program starts, silent
#      uninstall.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
jobs=$(nproc)

./scripts/windows.sh --tests
version=$(sed -n 's/^project(pagora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

./scripts/wine-prefix.sh build-windows/wine
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true' EXIT

# Cases where WinINet as Wine 8 has it does otherwise than they ask (listed in
# the README; they run in the Linux build): Wine sends "Content-Length: 0"
# for a body-less request of another verb than GET, and puts Content-Length
# after Host; it puts the caller's header lines (the cookie line) on a proxy's
# CONNECT request; it cuts a header line at 4 KB; it writes the default port
# into a proxied request's target; and it sends an https request through a
# proxy given for http only.
wine_differs='^WebRequest\.(VerbsAndBodies|PostWithCookiesWritesBackHeadersAndMergedCookies|HeaderBlockMustFitIn4999Bytes|ProxyCarriesHttpRequestsWithAnAbsoluteTarget|ProxyTunnelsHttpsAddresses|HttpOnlyProxyLetsARedirectToHttpsGoDirect)$'
# Cases that read the PDF back with qpdf, a Linux program that a Windows test
# program cannot run under Wine; the black-box test checks the program's PDFs
# with qpdf from this side.
# Among them the fault rows that end in a whole PDF, and the interrupted
# downloads that the next download completes: their requests and messages
# are the same under Wine, the PDF's pages are read back on Linux.
needs_qpdf='^(DownloadBook\.(PutsEveryImageUnchangedOnAPageOfItsOwnSize|FitsPagesOutsideThePageSizeLimitsIntoThem|ReadsThePageCountBoxAsAnInteger|WorksOnWithThePageCountReadAtTheStart|NamesTheFileAfterTheTitleHeldAfterTheLastPage|TwoWorkersSavingTheSameBookNeverLeaveAPartialFile)|ParallelPages\.(PagesArrivingOutOfOrderArePlacedInPageOrderUnchanged|ASiteThatTakesTwoAtOnceRefusesFewRequestsOfAWholeBook)|Rows/PageFaults\.EndsAsTheRowSaysWithTheRequestsItSays/(ServiceUnavailableOnce|ServiceUnavailableTwiceWithRetryAfterOneSecond|ResetMidBody|StallPastTheLowSpeedLimit|ClosedBeforeAnswering|EveryTransientStatusOnce|BadGatewayAndGatewayTimeout|RedirectThenImage)|BookConnection\.(AServerThatClosesAfterEachAnswerStillGivesTheWholeBook|AConnectionDroppedBetweenPagesIsMadeAgain)|Stop/InterruptRows\.StartsNoRequestAfterTheStopAndTheNextDownloadFetchesTheRest/(WhileAPageIsOnTheWire|BeforeAnotherTryOfAPage))( .*)?$'

echo "test-windows: core suites under Wine"
wineserver -p
# Wine's system processes start with the first program: started here, their
# output does not hold ctest's pipes open.
wine cmd /c exit >/dev/null 2>&1
ctest --test-dir build-windows --output-on-failure -j"$jobs" -LE window -E "$wine_differs|$needs_qpdf"
wineserver -k

echo "test-windows: the Win32 window's operations under Wine in Xvfb"
# Wine's desktop process belongs to the display it starts on: a fresh start here.
# The screen holds the window at 200 % (1282 x 426), in colour for the
# screenshots the scaling test leaves in build-windows/tests/windows/.
xvfb-run -a -s "-screen 0 1600x1200x24" sh -c 'wineserver -p && wine cmd /c exit >/dev/null 2>&1;
  ctest --test-dir build-windows --output-on-failure -L window; status=$?; wineserver -k; exit $status'

echo "test-windows: the programs under Wine (the window in Xvfb)"
cmake -S . -B build-windows/host -G Ninja -DPAGORA_BUILD_APP=OFF -DPAGORA_BUILD_TESTS=ON \
  -DPAGORA_WINDOWS_PROGRAM="$PWD/build-windows/pagora.exe" \
  -DPAGORA_WINDOWS_MESSAGE_BOX_TEXT="$PWD/build-windows/tests/windows/message_box_text.exe" \
  -DPAGORA_WINDOWS_ACCESSIBLE_CONTROLS="$PWD/build-windows/tests/windows/accessible_controls.exe" \
  -DPAGORA_WINDOWS_CLI="$PWD/build-windows/pagora-cli.exe"
cmake --build build-windows/host -j"$jobs" --target windows_program_tests windows_cli_tests
# One at a time: each test starts Wine afresh on its own display.
ctest --test-dir build-windows/host --output-on-failure -L windows

echo "test-windows: the installer under Wine"
xvfb-run -a ./scripts/check-windows-installer.sh "build-windows/pagora-$version-setup.exe"

echo "test-windows: passed in $(( $(date +%s) - started )) s;" \
  "build-windows/ holds pagora.exe, pagora-cli.exe, pagora-$version-setup.exe and pagora-$version-portable.zip"
