import { useState } from "react";
import { supportMailbox } from "../ui/appInfo";
import { DialogFrame } from "../ui/Dialog";
import { errorText, openReportEmail } from "../commands";
import type { ClipRecord } from "../storage";
import { buildReportBody, fitReportForEmail, reportReasons, reportSubject, type ReportReason } from "./reportBody";

export interface ReportDialogProps {
  file: ClipRecord;
  model: string | null;
  onClose: () => void;
}

interface Outcome {
  kind: "success" | "error";
  message: string;
}

export function ReportDialog({ file, model, onClose }: ReportDialogProps) {
  const [reason, setReason] = useState<ReportReason>(reportReasons[0]);
  const [details, setDetails] = useState("");
  const [outcome, setOutcome] = useState<Outcome | null>(null);

  const body = buildReportBody(file, reason, details, model);

  const emailReport = () => {
    openReportEmail(reportSubject, fitReportForEmail(body)).then(
      () =>
        setOutcome({
          kind: "success",
          message: `Your email app should open with the report. If it doesn't, copy the report and send it to ${supportMailbox}.`,
        }),
      (failure: unknown) =>
        setOutcome({ kind: "error", message: `${errorText(failure)} Copy the report and send it to ${supportMailbox}.` }),
    );
  };

  // Called straight from the click: the clipboard refuses writes outside a user gesture.
  const copyReport = () => {
    const copyFailed = () =>
      setOutcome({
        kind: "error",
        message: `Couldn't copy the report. Select the text above and send it to ${supportMailbox}.`,
      });
    let written: Promise<void>;
    try {
      written = navigator.clipboard.writeText(body);
    } catch {
      copyFailed();
      return;
    }
    written.then(() => setOutcome({ kind: "success", message: `Report copied. Send it to ${supportMailbox}.` }), copyFailed);
  };

  return (
    <DialogFrame
      titleId="report-title"
      title="Report an issue"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn btn-secondary" onClick={onClose}>
            Close
          </button>
          <button type="button" className="btn btn-secondary" onClick={copyReport}>
            <i className="ti ti-copy" aria-hidden="true" />
            Copy report
          </button>
          <button type="button" className="btn btn-primary" onClick={emailReport}>
            <i className="ti ti-mail" aria-hidden="true" />
            Email report
          </button>
        </>
      }
      notice={
        outcome && (
          <p className={`notice notice-${outcome.kind} report-outcome`} role="status">
            {outcome.message}
          </p>
        )
      }
    >
      <p className="dialog-intro">
        Tell us if the AI wrote something offensive, harmful or wrong for this clip. Nothing is sent until you send
        the email yourself.
      </p>
      <div className="field">
        <label className="field-label" htmlFor="report-reason">
          What's the problem?
        </label>
        <select
          id="report-reason"
          className="select"
          value={reason}
          onChange={(event) => setReason(event.target.value as ReportReason)}
        >
          {reportReasons.map((choice) => (
            <option key={choice} value={choice}>
              {choice}
            </option>
          ))}
        </select>
      </div>
      <div className="field">
        <label className="field-label" htmlFor="report-details">
          Details (optional)
        </label>
        <textarea
          id="report-details"
          className="textarea"
          rows={2}
          value={details}
          onChange={(event) => setDetails(event.target.value)}
        />
      </div>
      <div className="field">
        <label className="field-label" htmlFor="report-preview">
          What the report includes
        </label>
        <textarea id="report-preview" className="textarea mono" rows={6} readOnly value={body} />
      </div>
    </DialogFrame>
  );
}
