import { useState } from "react";
import { useFocusRestWhileRunning } from "../ui/focusHandOff";
import { DialogFrame } from "../ui/Dialog";
import { errorText } from "../commands";
import type { ClipRecord } from "../storage";
import { analyzedClips, defaultExportColumns, type ExportColumns } from "./columns";
import { buildMetadataCsv } from "./csv";
import { METADATA_CSV_NAME, METADATA_WORKBOOK_NAME, saveCsvFile, saveWorkbookFile } from "./save";

export interface ExportDialogProps {
  files: ClipRecord[];
  onClose: () => void;
}

type ExportFormat = "csv" | "xlsx";
type ExportScope = "all" | "reviewed";
type Progress = "idle" | "exporting" | "done" | "error";
type OptionalGroup = Exclude<keyof ExportColumns, "filename">;

const EXPORT_FAILED = "Export failed.";

const FORMATS: ReadonlyArray<[ExportFormat, string]> = [
  ["csv", "CSV"],
  ["xlsx", "Excel (.xlsx)"],
];

const OPTIONAL_GROUPS: ReadonlyArray<[OptionalGroup, string]> = [
  ["metadata", "Title, description, keywords"],
  ["location", "Location"],
  ["technical", "Duration, resolution, date processed"],
];

export function ExportDialog({ files, onClose }: ExportDialogProps) {
  const [format, setFormat] = useState<ExportFormat>("csv");
  const [scope, setScope] = useState<ExportScope>("reviewed");
  const [columns, setColumns] = useState<ExportColumns>({ ...defaultExportColumns });
  const [progress, setProgress] = useState<Progress>("idle");
  const [error, setError] = useState("");

  const analyzed = analyzedClips(files);
  const reviewed = analyzed.filter((clip) => clip.reviewed === true);
  const chosen = scope === "all" ? analyzed : reviewed;
  const exporting = progress === "exporting";
  const restFocus = useFocusRestWhileRunning();

  const runExport = async () => {
    if (chosen.length === 0) return;
    setProgress("exporting");
    setError("");
    try {
      const written =
        format === "csv"
          ? await saveCsvFile(buildMetadataCsv(chosen, columns, new Date()), METADATA_CSV_NAME)
          : await saveWorkbookFile(chosen, columns, METADATA_WORKBOOK_NAME, new Date());
      setProgress(written ? "done" : "idle");
    } catch (failure) {
      setError(errorText(failure, EXPORT_FAILED));
      setProgress("error");
    }
  };

  const exportLabel = exporting ? "Exporting…" : `Export ${chosen.length} clip${chosen.length === 1 ? "" : "s"}`;

  return (
    <DialogFrame
      titleId="export-title"
      title="Export metadata"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn btn-secondary" onClick={onClose}>
            {progress === "done" ? "Done" : "Cancel"}
          </button>
          <button
            type="button"
            className="btn btn-primary"
            disabled={chosen.length === 0 || exporting}
            onClick={(event) => {
              restFocus(event.currentTarget);
              void runExport();
            }}
          >
            <i className="ti ti-download" aria-hidden="true" />
            {exportLabel}
          </button>
        </>
      }
    >
      <div className="field">
        <span className="field-label" id="export-format-label">
          Format
        </span>
        <div className="segmented" role="group" aria-labelledby="export-format-label">
          {FORMATS.map(([value, label]) => (
            <button key={value} type="button" aria-pressed={format === value} onClick={() => setFormat(value)}>
              {label}
            </button>
          ))}
        </div>
      </div>
      <fieldset className="field export-fieldset">
        <legend className="field-label">Include</legend>
        <ScopeRow label="All analyzed clips" count={analyzed.length} checked={scope === "all"} onPick={() => setScope("all")} />
        <ScopeRow
          label="Reviewed only"
          count={reviewed.length}
          checked={scope === "reviewed"}
          onPick={() => setScope("reviewed")}
        />
      </fieldset>
      <fieldset className="field export-fieldset">
        <legend className="field-label">Columns</legend>
        <div className="export-columns">
          <label>
            <input type="checkbox" className="checkbox" checked disabled readOnly />
            Filename
          </label>
          {OPTIONAL_GROUPS.map(([group, label]) => (
            <label key={group}>
              <input
                type="checkbox"
                className="checkbox"
                checked={columns[group]}
                onChange={() => setColumns((current) => ({ ...current, [group]: !current[group] }))}
              />
              {label}
            </label>
          ))}
        </div>
      </fieldset>
      {progress === "error" && <p className="notice notice-error">{error}</p>}
      {progress === "done" && <p className="notice notice-success">Exported successfully.</p>}
    </DialogFrame>
  );
}

function ScopeRow({
  label,
  count,
  checked,
  onPick,
}: {
  label: string;
  count: number;
  checked: boolean;
  onPick: () => void;
}) {
  return (
    <label className="option-row">
      <input type="radio" className="radio" name="export-scope" checked={checked} onChange={onPick} />
      <span className="option-label">{label}</span>
      <span className="mono option-count">{count}</span>
    </label>
  );
}
