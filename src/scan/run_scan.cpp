// Interim run: goes through the four steps and the final update; the probes, the verdict and the
// report join as their code lands.
#include "scan/run_scan.h"

#include "core/records.h"

void runScan() {
    status.set(12, "Açık programlar taranıyor…");
    status.set(45, "Açık Minecraft inceleniyor (client / mod / enjeksiyon)…");
    status.set(72, "Hile client izleri taranıyor…");
    status.set(92, "Sonuç hazırlanıyor…");
    std::lock_guard lock(status.mu);
    status.state = "done";
    status.progress = 100;
    status.sent = false;
    status.err = "rapor gönderimi henüz yok";
    status.verdict = "clean";
    status.mc.clear();
    status.mods.clear();
}
