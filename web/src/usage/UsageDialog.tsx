import { useState } from "react";
import { ConfirmDialog } from "../ui/ConfirmDialog";
import { useFocusRestWhileRunning } from "../ui/focusHandOff";
import { DialogFrame } from "../ui/Dialog";
import { USAGE_CSV_NAME, buildUsageCsv, saveCsvFile } from "../export";
import { MODEL_SHORT_NAMES, clearUsageLog, isModelKey, type UsageEntry } from "../storage";
import { formatLocalDateTime } from "./formatLocalDateTime";
import { clipsAnalyzedLabel, sortUsageEntries, usageTotals } from "./usageFigures";

export interface UsageDialogProps {
  entries: UsageEntry[];
  onClose: () => void;
  onCleared: () => void;
}

const EXPORT_FAILED = "Couldn't export the usage log.";

export function UsageDialog({ entries, onClose, onCleared }: UsageDialogProps) {
  const [exporting, setExporting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const restFocus = useFocusRestWhileRunning();

  const sorted = sortUsageEntries(entries);
  const totals = usageTotals(entries);
  const empty = entries.length === 0;

  const exportCsv = async () => {
    setExporting(true);
    setError(null);
    try {
      await saveCsvFile(buildUsageCsv(sorted), USAGE_CSV_NAME);
    } catch {
      setError(EXPORT_FAILED);
    } finally {
      setExporting(false);
    }
  };

  const clearLog = () => {
    clearUsageLog();
    onCleared();
    setConfirmOpen(false);
  };

  return (
    <DialogFrame
      titleId="usage-title"
      title="Usage"
      width="dialog-wide"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn btn-danger" disabled={empty} onClick={() => setConfirmOpen(true)}>
            Clear log
          </button>
          <span className="spacer" />
          <button
            type="button"
            className="btn btn-secondary"
            disabled={empty || exporting}
            onClick={(event) => {
              restFocus(event.currentTarget);
              void exportCsv();
            }}
          >
            <i className="ti ti-download" aria-hidden="true" />
            {exporting ? "Exporting…" : "Export CSV"}
          </button>
        </>
      }
      layered={
        confirmOpen && (
          <ConfirmDialog
            title="Clear usage log?"
            message={`This removes all ${entries.length} entries. It can't be undone.`}
            confirmLabel="Clear log"
            destructive
            onConfirm={clearLog}
            onCancel={() => setConfirmOpen(false)}
          />
        )
      }
    >
      <p className="dialog-intro">
        A private record of clips you've analyzed and their estimated cost. Kept on this computer only.
      </p>
      <div className="usage-stats">
        <div className="usage-stat">
          <div className="usage-stat-value mono">{totals.count}</div>
          <div className="usage-stat-label">{clipsAnalyzedLabel(totals)}</div>
        </div>
        <div className="usage-stat">
          <div className="usage-stat-value mono">${totals.cost.toFixed(2)}</div>
          <div className="usage-stat-label">estimated total cost</div>
        </div>
      </div>
      <div className="usage-table-wrap">
        {empty ? <p className="empty-state">No analyses recorded yet.</p> : <UsageTable entries={sorted} />}
      </div>
      {error !== null && <p className="notice notice-error">{error}</p>}
    </DialogFrame>
  );
}

function UsageTable({ entries }: { entries: UsageEntry[] }) {
  return (
    <table className="usage-table">
      <thead>
        <tr>
          <th>When</th>
          <th>Clip</th>
          <th>Provider</th>
          <th className="num">Frames</th>
          <th className="num">Cost</th>
          <th>Status</th>
        </tr>
      </thead>
      <tbody>
        {entries.map((entry, index) => (
          <tr key={index}>
            <td>{formatLocalDateTime(entry.timestamp)}</td>
            <td className="usage-file" title={entry.filename}>
              {entry.filename}
            </td>
            <td>{isModelKey(entry.provider) ? MODEL_SHORT_NAMES[entry.provider] : ""}</td>
            <td className="num mono">{entry.frameCount}</td>
            <td className="num mono">${entry.estimatedCost.toFixed(3)}</td>
            <td>
              {entry.status === "done" ? (
                <span className="pill pill-success">Done</span>
              ) : (
                <span className="pill pill-danger">Error</span>
              )}
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
