// Folders of the saved XML files, computed from the file settings.
#include "nfce/sefaz/Configuracoes.h"

#include "foundation/core/RelogioPrograma.h"
#include "nfce/sefaz/KacDFe.h"
#include "nfce/sefaz/ssl/DFeSSL.h"

#include <QDir>

namespace Kestro::PDV::Fiscal {

namespace {

// Keeps ASCII letters and digits and upper-cases them, so "12.345.678/0001-95" gives
// "12345678000195". Dropping the "/" matters: left in, it would split the CNPJ into two folder
// levels.
QString LetrasEDigitos(const QString& s) {
    QString r;
    for (QChar c : s)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) r += c.toUpper();
    return r;
}

QString Digitos(const QString& s) {
    QString r;
    for (QChar c : s)
        if (c >= u'0' && c <= u'9') r += c;
    return r;
}

// The size test leaves the root alone: "/xml//" becomes "/xml", while "/" stays "/".
QString SemSeparadorFinal(QString s) {
    while (s.size() > 1 && s.endsWith(u'/')) s.chop(1);
    return s;
}

// mkpath also creates missing parents and accepts a folder that already exists, so callers need no
// check beforehand.
void Criar(const QString& pasta) { QDir().mkpath(pasta); }

} // namespace

// Starts at aPath, or at PathSalvar() when that is blank, adds levels in the order of
// OrdenacaoPath and creates the result on disk. With base "/xml", the flags for CNPJ, year, month
// and literal set, a date in March 2024 and literal "NFe", the derived order gives
// "/xml/12345678000195/2024/03/NFe".
QString TArquivosConf::GetPath(const QString& aPath, const QString& aLiteral, const QString& cnpj, const QString& ie,
                               const QDateTime& data, const QString& modeloDescr) {
    QString pasta = aPath.trimmed().isEmpty() ? PathSalvar() : aPath.trimmed();
    // An order that is already set is left as it is. An empty one is filled from the flags in this
    // sequence and stays in the member, so later calls find it filled.
    if (OrdenacaoPath.isEmpty()) {
        if (SepararPorCNPJ) OrdenacaoPath << opCNPJ;
        if (SepararPorIE) OrdenacaoPath << opIE;
        if (SepararPorModelo) OrdenacaoPath << opModelo;
        if (SepararPorAno || FSepararPorMes || FSepararPorDia) OrdenacaoPath << opData;
        if (AdicionarLiteral) OrdenacaoPath << opLiteral;
    }
    bool algum = false;
    auto nivel = [&](const QString& texto) {
        if (!pasta.endsWith(u'/')) pasta += u'/';
        pasta += texto;
        algum = true;
    };
    TKacDFe* dono = FConfiguracoes.Dono();
    for (TTagOrdenacaoPath item : OrdenacaoPath) {
        switch (item) {
        case opCNPJ: {
            QString c = LetrasEDigitos(cnpj);
            // The certificate's CNPJ stands in when the argument holds no letter or digit. If that
            // is empty too, the level is left out instead of becoming an empty folder name.
            if (c.isEmpty() && dono) c = LetrasEDigitos(dono->SSL().CertCNPJ());
            if (!c.isEmpty()) nivel(c);
            break;
        }
        case opIE: {
            const QString i = Digitos(ie);
            if (!i.isEmpty()) nivel(i);
            break;
        }
        case opModelo: nivel(!modeloDescr.isEmpty() || !dono ? modeloDescr : dono->GetNomeModeloDFe()); break;
        case opData: {
            // An invalid date, such as the {} passed by GetPathInu, means the current date of the
            // program clock.
            const QDate d = (data.isValid() ? data : Kestro::Relogio::Agora()).date();
            if (SepararPorAno) nivel(d.toString(QStringLiteral("yyyy")));
            if (FSepararPorMes) {
                // Without a year folder above it the month carries its year: "2024/03" with the
                // year level, "202403" without. Otherwise the same month of two years would share
                // a folder. The day level exists just beneath a month.
                nivel(d.toString(SepararPorAno ? QStringLiteral("MM") : QStringLiteral("yyyyMM")));
                if (FSepararPorDia) nivel(d.toString(QStringLiteral("dd")));
            }
            break;
        }
        case opLiteral:
            // The literal is skipped when the path already ends with it, so a base of "/xml/NFe"
            // does not grow into "/xml/NFe/NFe".
            if (!aLiteral.isEmpty() && !SemSeparadorFinal(pasta).endsWith(aLiteral)) nivel(aLiteral);
            break;
        case opNenhum: break;
        }
    }
    Criar(pasta);
    // With no level added the base comes back as configured, perhaps with its final "/". Callers
    // that append to the result therefore strip it first.
    return algum ? SemSeparadorFinal(pasta) : pasta;
}

// The description serves as both model folder and literal: 65 gives "NFCe" for each. For a model
// other than 55, 65 or 0 it stays empty, so no literal is added and the model level falls back to
// the owner's name for it.
QString TArquivosConfNFe::GetPathNFe(const QDateTime& data, const QString& cnpj, const QString& ie, int modelo) {
    QString descr;
    if (modelo == 55) descr = QStringLiteral("NFe");
    else if (modelo == 65) descr = QStringLiteral("NFCe");
    else if (modelo == 0) descr = FConfiguracoes.Dono() ? FConfiguracoes.Dono()->GetNomeModeloDFe() : QStringLiteral("NFe");
    return GetPath(PathNFe, descr, cnpj, ie, data, descr);
}

QString TArquivosConfNFe::GetPathInu(const QString& cnpj, const QString& ie, const QString& aModelo) {
    return GetPath(PathInu, QStringLiteral("Inu"), cnpj, ie, {}, aModelo);
}

QString TArquivosConfNFe::GetPathEvento(NFe::TKacTipoEvento tipoEvento, const QString& cnpj, const QString& ie,
                                        const QDateTime& data) {
    QString pasta = GetPath(PathEvento, QStringLiteral("Evento"), cnpj, ie, data, {});
    // The event type becomes one more level under the literal. GetPath has created just the
    // parent, so the longer path needs its own Criar.
    if (AdicionarLiteral) {
        pasta = SemSeparadorFinal(pasta) + u'/' + NFe::TpEventoToDescStr(tipoEvento);
        Criar(pasta);
    }
    return pasta;
}

// An empty download folder is set to PathSalvar() and kept in the settings. The name is reduced to
// ASCII letters and digits with its case kept, so "Padaria Pão & Cia" gives the folder
// "PadariaPoCia"; a name with none of these adds no folder.
QString TArquivosConfNFe::BaseDownload(const QString& xNome) {
    if (DownloadDFe.PathDownload.isEmpty()) DownloadDFe.PathDownload = PathSalvar();
    QString base = DownloadDFe.PathDownload;
    QString nome;
    for (QChar c : xNome)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) nome += c;
    if (DownloadDFe.SepararPorNome && !nome.isEmpty()) base = SemSeparadorFinal(base) + u'/' + nome;
    return base;
}

QString TArquivosConfNFe::GetPathDownload(const QString& xNome, const QString& cnpj, const QString& ie, const QDateTime& data) {
    return GetPath(BaseDownload(xNome), QStringLiteral("Down"), cnpj, ie, data, {});
}

QString TArquivosConfNFe::GetPathDownloadEvento(NFe::TKacTipoEvento tipoEvento, const QString& xNome, const QString& cnpj,
                                                const QString& ie, const QDateTime& data) {
    QString pasta = GetPath(BaseDownload(xNome), QStringLiteral("Evento"), cnpj, ie, data, {});
    if (AdicionarLiteral) {
        // The folder name comes from a different function than in GetPathEvento, so the two
        // methods are not interchangeable.
        pasta = SemSeparadorFinal(pasta) + u'/' + NFe::TpEventoToDescStrLegado(tipoEvento);
        Criar(pasta);
    }
    return pasta;
}

} // namespace Kestro::PDV::Fiscal
