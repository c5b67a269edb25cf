/*
 * Locates a legacy coupon and the copies of its XML (coupon row, journal, PDV folders), reads
 * status codes out of its stored messages, and runs the maintenance steps on it in a fixed order.
 * The exact emission text from LocalizarCupomLegado is the key that leads the journal readers to
 * the right record. The folder search and the monthly backup share PastaBackupMensal for their
 * paths. The routines that consult, restore or revise receive their steps as functions, so what
 * lives here is the order of those steps and the conditions for going on. The caller owns the busy
 * flag that several of them test, set and clear again even when a step raises.
 */
#include "nfce/legacy/CupomLegado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "foundation/core/Hash.h"
#include "foundation/core/LeituraArquivo.h"
#include "foundation/database/ErroBanco.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

namespace {

// Compares with the ASCII digits and not with QChar::isDigit, which also accepts digits of other
// scripts. An empty or blank-padded key fails on its size.
bool ChaveDeDigitos(const QString& chave) {
    if (chave.size() != 44)
        return false;
    for (const QChar c : chave)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Unit of work for the lookups, which never confirm anything.
TUnidadeTrabalho Leitura(TConexao& conexao) {
    return TUnidadeTrabalho(conexao, nullptr, TOpcoesTransacao::Leitura());
}

} // namespace

// The stored text wins because it may carry a fourth decimal of the second, which QDateTime,
// holding milliseconds, cannot. Without it the date is formatted and a 0 completes the fourth
// place: 14:07:09.123 becomes "14:07:09.1230". The C locale keeps the digits and separators the
// same whatever the machine's settings.
QString TextoDataEmissaoExata(const QString& armazenado, const QDateTime& emissao) {
    const QString t = armazenado.trimmed();
    if (!t.isEmpty())
        return t;
    return QLocale::c().toString(emissao, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u'0';
}

// Narrows the rows of terminal and key by their XML and returns the exact emission text of the
// single match. No match is not an error: the text is then built from emissao. Two matches raise,
// because choosing one could tie the document to another sale.
QString LocalizarCupomLegado(TUnidadeTrabalho& u, int terminal, const QString& chave, const QString& xmlAlternativo,
                             const QDateTime& emissao, const QString& xml) {
    const QString formado = TextoDataEmissaoExata(emissao);
    const auto linhas = u.Linhas(QStringLiteral("select DT_EMISSAO, trim(cast(DT_EMISSAO as varchar(30))) as EXATA, "
                                                "DFE_XML from TB_CUPOM where ECF = :T and DFE_CHAVE = :K"),
                                 {{"T", terminal}, {"K", chave}});
    QList<TRegistro> achados;
    for (const TRegistro& r : linhas) {
        // An empty xml means a coupon that never stored one, so only rows with a null DFE_XML
        // match. Otherwise the row must hold exactly xml or, when given, xmlAlternativo; a
        // difference of one character excludes it.
        const bool corresponde = xml.isEmpty() ? r.Nulo("DFE_XML")
                                               : (!r.Nulo("DFE_XML") && (r.Texto("DFE_XML") == xml ||
                                                                         (!xmlAlternativo.isEmpty() &&
                                                                          r.Texto("DFE_XML") == xmlAlternativo)));
        if (corresponde)
            achados << r;
    }
    if (achados.isEmpty())
        return formado;
    if (achados.size() > 1)
        throw EInvalidOpException(QStringLiteral("Chave e XML repetidos em mais de um cupom; confira a origem"));
    // The key and XML matched, but the caller may still be pointing at another coupon; the date
    // read from the row must equal the selected one before its text is used as a key.
    if (achados.front().DataHora("DT_EMISSAO") != emissao)
        throw EInvalidOpException(QStringLiteral("Data da origem diverge do cupom selecionado"));
    return achados.front().Texto("EXATA").trimmed();
}

// For callers without a unit of their own. The overload above lets the lookup run in the same
// transaction as the queries that follow it.
QString LocalizarCupomLegado(TConexao& conexao, int terminal, const QString& chave, const QString& xmlAlternativo,
                             const QDateTime& emissao, const QString& xml) {
    TUnidadeTrabalho u = Leitura(conexao);
    return LocalizarCupomLegado(u, terminal, chave, xmlAlternativo, emissao, xml);
}

// Returns 0 for an acceptable period, otherwise a code that MensagemDataCupomLegado turns into
// text. Validity is tested first, so the comparisons below work on real dates.
int ClassificarDataCupomLegado(const QDate& primeira, const QDate& ultima) {
    if (!primeira.isValid())
        return 1;
    if (!ultima.isValid())
        return 2;
    if (primeira > ultima)
        return 3;
    // The limit day itself is refused: from 1 January, 31 March passes and 1 April gives 4.
    // addMonths falls back to the last day of a shorter month, so from 30 November of a year
    // before a common one the first refused day is 28 February.
    if (ultima >= primeira.addMonths(3))
        return 4;
    return 0;
}

// Code 0 and unknown codes give an empty text, which stands for nothing to report.
QString MensagemDataCupomLegado(int codigo) {
    switch (codigo) {
    case 1: return QStringLiteral("Informe a data inicial.");
    case 2: return QStringLiteral("Informe a data final.");
    case 3: return QStringLiteral("A data inicial deve ser menor ou igual à data final.");
    case 4: return QStringLiteral("O intervalo máximo para consulta é de três meses.");
    default: return {};
    }
}

// Both ends belong to the period. For a reference of 30 April it starts on the last day of
// February, since addMonths clamps to the month's end; a date after the reference is outside.
bool DataNoPeriodoDeConsulta(const QDate& referencia, const QDate& data) {
    if (!referencia.isValid() || !data.isValid())
        return false;
    return data >= referencia.addMonths(-2) && data <= referencia;
}

// Adds the slash only when it is lacking: "/bkp" and "/bkp/" with a day in March 2024 both give
// "/bkp/2024_03/". The result ends in a slash, so callers append the file name directly.
QString PastaBackupMensal(const QString& pastaBackup, const QDate& dia) {
    QString p = pastaBackup;
    if (!p.endsWith(u'/'))
        p += u'/';
    return p + dia.toString(QStringLiteral("yyyy_MM")) + u'/';
}

// Paths to try, the NFe folder before the backup month of the emission. The order matters to
// LocalizarCopiaXMLLegada, which keeps the first valid copy among equals.
QStringList CandidatasCopiaXMLLegada(const QString& pastaNFe, const QString& pastaBackup, const QString& chave,
                                     const QDateTime& emissao) {
    QStringList r;
    // The key becomes part of a path: only 44 digits may.
    if (!ChaveDeDigitos(chave))
        return r;
    const auto procurar = [&](const QString& pasta, const QString& nome) {
        if (pasta.trimmed().isEmpty())
            return;
        const QDir dir(pasta);
        QStringList achados;
        // Lists the folder and compares without case because GravarBackupXMLNFCe writes ".XML"
        // while the name sought ends in ".xml". On a case-sensitive disk several spellings can
        // coexist, and each becomes a candidate.
        for (const QString& n : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
            if (n.compare(nome, Qt::CaseInsensitive) == 0)
                achados << dir.filePath(n);
        if (achados.isEmpty())
            achados << dir.filePath(nome); // absent: reported as the name looked for
        r << achados;
    };
    procurar(pastaNFe, chave + QStringLiteral("-nfe.xml"));
    // The blank test has to come before the call: PastaBackupMensal would turn an empty folder
    // into "/yyyy_MM/", which procurar no longer sees as blank.
    if (!pastaBackup.trimmed().isEmpty())
        procurar(PastaBackupMensal(pastaBackup, emissao.date()), QStringLiteral("NFe") + chave + QStringLiteral(".xml"));
    return r;
}

// Reads each candidate, drops those that cannot be read or that validar refuses, and compares the
// rest with the one already chosen. The result has an empty Arquivo when nothing valid was found.
// Valid copies that disagree raise, so the caller is never handed one of two conflicting
// documents.
TCopiaXMLLegada LocalizarCopiaXMLLegada(const QString& pastaNFe, const QString& pastaBackup, const QString& chave,
                                        const QDateTime& emissao, const TValidadorCopiaXMLLegada& validar) {
    TCopiaXMLLegada escolhida;
    TIdentidadeCopiaXMLLegada identidade;
    for (const QString& arquivo : CandidatasCopiaXMLLegada(pastaNFe, pastaBackup, chave, emissao)) {
        QString xml;
        try {
            xml = QString::fromUtf8(LerArquivoRegular(arquivo, TamanhoMaximoXMLEntregue));
        } catch (const ERecusaArquivo&) {
            continue; // absent, a link, a FIFO, too large: not a copy
        }
        TIdentidadeCopiaXMLLegada id;
        try {
            id = validar(xml);
        } catch (const EDocumentoFiscal&) {
            continue;
        } catch (const EArgumentException&) {
            continue;
        } catch (const EInvalidOpException&) {
            continue;
        }
        // An empty Arquivo marks that nothing was chosen yet; the first valid copy becomes the
        // reference for the later ones.
        if (escolhida.Arquivo.isEmpty()) {
            escolhida = {arquivo, xml};
            identidade = id;
            continue;
        }
        // A missing protocol is no conflict, only two different ones are. Since identidade follows
        // the chosen copy, a protocol gained from the second file is also compared with the third.
        if (id.Digest != identidade.Digest ||
            (!id.Protocolo.isEmpty() && !identidade.Protocolo.isEmpty() && id.Protocolo != identidade.Protocolo))
            throw EDocumentoFiscal(QStringLiteral(
                "Existem copias fiscais diferentes nos arquivos do PDV. Confira o historico da venda."));
        // Same content: the authorised copy wins over the one without protocol.
        if (identidade.Protocolo.isEmpty() && !id.Protocolo.isEmpty()) {
            escolhida = {arquivo, xml};
            identidade = id;
        }
    }
    return escolhida;
}

// A failed backup goes to the log and not to the caller, whose work goes on. The destination
// functions are called only once Habilitado says yes.
void GravarBackupXMLNFCe(const TBackupXMLNFCe& b) {
    // Declared outside the try so that the handler can log whatever had been obtained. A failure
    // before b.XML() returns logs the hash of an empty text.
    QString id;
    QString xml;
    try {
        if (!b.Habilitado || !b.Habilitado())
            return;
        const QString pasta = PastaBackupMensal(b.PastaBackup(), b.Agora().date());
        id = b.IdDocumento();
        xml = b.XML();
        // The name comes from the document: only "NFe" and 44 digits.
        if (!id.startsWith(QStringLiteral("NFe")) || !ChaveDeDigitos(id.mid(3)))
            throw EDocumentoFiscal(QStringLiteral("Identificacao da NFC-e invalida para o backup"));
        QDir().mkpath(pasta);
        b.Gravar(pasta + id + QStringLiteral(".XML"), xml.toUtf8() + '\n');
    } catch (const std::exception& e) {
        if (b.Log) {
            b.Log(QStringLiteral("Erro ao gravar backup do XML: ") + MensagemExcecao(e));
            // The log receives the hash, enough to recognise the document without writing its
            // content there.
            b.Log(QStringLiteral("XML do backup: ") + id + QStringLiteral(" sha256 ") + Sha256Hex(xml));
        }
    }
}

namespace {

// R and T of the document's key, on the coupon's exact emission.
const QString FiltroJournal = QStringLiteral(
    " from TB_PDV_FISC_LEG_RES R join TB_PDV_FISC_LEG_TENT T on T.CHAVE = R.CHAVE and T.AMBIENTE = R.AMBIENTE where "
    "R.TERMINAL = :T and R.EMISSAO = cast(cast(:EXATA as varchar(30)) as timestamp) and R.CHAVE = :K and R.CNPJ = "
    ":CNPJ and R.AMBIENTE = :A");

} // namespace

// Returns the XML sent for this coupon, or an empty text when the journal has no sending or when
// an attempt for the key already has CSTAT 100 or 150. Several attempts are accepted as long as
// they sent the same text.
QString LerXMLEnviadoDoJournal(TConexao& conexao, int terminal, const TDocumentoFiscal& d, const QDateTime& emissao) {
    TUnidadeTrabalho u = Leitura(conexao);
    // Uses the same unit as the query below, so both read in one transaction. XMLPreparado picks
    // the coupon row, and its exact text is what the journal's EMISSAO is compared with.
    const QString exata = LocalizarCupomLegado(u, terminal, d.Chave, {}, emissao, d.XMLPreparado);
    const auto linhas = u.Linhas(
        QStringLiteral("select T.XML_ENVIADO, R.XML_HASH") + FiltroJournal +
            QStringLiteral(" and T.ACAO = 'ENVIAR' and not exists (select 1 from TB_PDV_FISC_LEG_TENT X where "
                           "X.CHAVE = R.CHAVE and X.AMBIENTE = R.AMBIENTE and X.CSTAT in (100, 150))"),
        {{"T", terminal}, {"EXATA", exata}, {"K", d.Chave}, {"CNPJ", d.CNPJ}, {"A", d.Ambiente}});
    QString xml;
    for (const TRegistro& r : linhas) {
        const QString x = r.Texto("XML_ENVIADO");
        if (!xml.isEmpty() && x != xml)
            throw EDocumentoFiscal(
                QStringLiteral("O historico tem mais de um XML para esta chave; confira a origem fiscal"));
        // The text must still hash to what the record holds; an empty one also raises, unlike in
        // LerXMLRetornoDoJournal, where it is skipped.
        if (x.isEmpty() || Sha256Hex(x) != r.Texto("XML_HASH"))
            throw EDocumentoFiscal(
                QStringLiteral("O XML de envio nao corresponde ao ultimo registro fiscal do cupom"));
        xml = x;
    }
    return xml;
}

// Returns the stored authorisation reply: concluded attempts with CSTAT 100 or 150, the same key
// in the reply and a protocol. Empty when none qualifies.
QString LerXMLRetornoDoJournal(TConexao& conexao, int terminal, const TDocumentoFiscal& d, const QDateTime& emissao) {
    TUnidadeTrabalho u = Leitura(conexao);
    const QString exata = LocalizarCupomLegado(u, terminal, d.Chave, {}, emissao, d.XMLPreparado);
    // With no protocol in the document the :P test accepts any attempt; with one, only the attempt
    // bearing it. The casts give the parameter a type and length in both places where it appears.
    const auto linhas = u.Linhas(
        QStringLiteral("select T.XML_RETORNO") + FiltroJournal +
            QStringLiteral(" and T.CONCLUIDA_EM is not null and T.CSTAT in (100, 150) and T.RESULTADO = 0 and "
                           "T.CHAVE_RETORNO = R.CHAVE and coalesce(trim(T.PROTOCOLO), '') <> '' and "
                           "(cast(:P as varchar(20)) = '' or T.PROTOCOLO = cast(:P as varchar(20)))"),
        {{"T", terminal}, {"EXATA", exata}, {"K", d.Chave}, {"CNPJ", d.CNPJ}, {"A", d.Ambiente},
         {"P", d.Protocolo.trimmed()}});
    QString xml;
    for (const TRegistro& r : linhas) {
        const QString x = r.Texto("XML_RETORNO");
        if (x.isEmpty())
            continue;
        // Repeated replies are fine while identical. Two different texts raise, as nothing here
        // tells which one is valid.
        if (!xml.isEmpty() && x != xml)
            throw EDocumentoFiscal(QStringLiteral("O historico tem copias diferentes para o mesmo protocolo"));
        xml = x;
    }
    return xml;
}

// Makes sure the coupon has a usable original XML. If the stored one passes ValidarIdentidade
// nothing else happens; if it is blank or refused, the operator's file is imported.
void ValidarRestauracaoXMLLegado(const TCupomLegadoConsulta& cupom, const TRestauracaoXMLLegado& p) {
    const QString chave = cupom.Chave.trimmed();
    if (chave.size() != 44)
        throw EArgumentException(QStringLiteral("Restauracao exige a chave original registrada"));
    if (!cupom.XML.trimmed().isEmpty()) {
        try {
            // Only the two exception types caught below lead on to the import; others leave the
            // routine. AoFalhar runs for a refused XML, not for a blank one.
            p.ValidarIdentidade(chave);
            return;
        } catch (const EArgumentException&) {
            if (p.AoFalhar)
                p.AoFalhar();
        } catch (const EInvalidOpException&) {
            if (p.AoFalhar)
                p.AoFalhar();
        }
    }
    // No chooser and a cancelled choice both give an empty path, and both end in the exception.
    const QString arquivo = p.EscolherArquivo ? p.EscolherArquivo() : QString();
    if (arquivo.trimmed().isEmpty())
        throw EInvalidOpException(QStringLiteral("XML original ausente ou divergente. Importe o XML da chave do cupom."));
    p.Importar(arquivo);
    if (p.AposImportar)
        p.AposImportar();
}

// Recovers the status from the message when the stored code is -1 or 0; another code is returned
// as it is. Code 0 with "NFC-e legada (cStat 217): ..." gives 217. Whatever does not fit a known
// form gives back codigo.
int ExtrairCStatLegado(int codigo, const QString& mensagem) {
    if (codigo != -1 && codigo != 0)
        return codigo;
    const QString m = mensagem.trimmed();
    static const QString prefixo = QStringLiteral("NFC-e legada (cStat ");
    QString resto;
    if (m.startsWith(prefixo, Qt::CaseInsensitive)) {
        resto = m.mid(prefixo.size());
        // After the prefix, three digits and then "):" must follow; a number of two or four digits
        // shifts these characters and is refused.
        if (resto.mid(3, 2) != QStringLiteral("):"))
            return codigo;
    } else if (codigo == -1 && m.mid(3, 2) == QStringLiteral(" -")) {
        resto = m;
    } else {
        return codigo;
    }
    bool ok = false;
    const QString tres = resto.left(3);
    for (const QChar c : tres)
        if (!c.isDigit())
            return codigo;
    const int n = tres.toInt(&ok);
    // toInt refuses digits of other scripts that isDigit let through, and the lower bound discards
    // texts such as "012".
    return ok && tres.size() == 3 && n >= 100 ? n : codigo;
}

// Told apart by its text, because code -1 alone also covers other failures.
bool FalhaAssinaturaLegada(int codigo, const QString& mensagem) {
    return codigo == -1 &&
           mensagem.trimmed().startsWith(QStringLiteral("NFC-e legada: Assinatura invalida:"), Qt::CaseInsensitive);
}

// Returns the status itself when it is one of those listed, else 0. The code is extracted first,
// so a coupon stored with 0 and "(cStat 386):" in its message gives 386.
int RejeicaoTratavelLegada(int codigo, const QString& mensagem) {
    const int c = ExtrairCStatLegado(codigo, mensagem);
    switch (c) {
    case 180: case 382: case 386: case 532: case 778: case 806: return c;
    default: return 0;
    }
}

// The signature failure must be tested first: its message has neither form known to
// ExtrairCStatLegado, which would give back -1, and the switch accepts -1.
bool StatusLegadoAdmiteRecuperacao(int codigo, const QString& mensagem) {
    if (FalhaAssinaturaLegada(codigo, mensagem))
        return false;
    switch (ExtrairCStatLegado(codigo, mensagem)) {
    case 0: case 100: case 150: case 217: case 532: case 656: case -1: return true;
    default: return false;
    }
}

// If signing again gives the same text, it is resent without a query. Otherwise the new XML is
// consulted first, and only "not found" with 217 allows a resend; any other reply goes back to the
// caller untouched.
TRetornoFiscal ConsultarChaveLegada(const QString& xmlArmazenado, const TPassosConsultaChaveLegada& p) {
    const QString novo = p.Reassinar();
    if (novo == xmlArmazenado)
        return p.Reenviar(xmlArmazenado);
    TRetornoFiscal r = p.Consultar(novo);
    if (r.Tipo != rfNaoLocalizado || r.CStat != 217)
        return r;
    // Recorded before it is sent: if recording raises, nothing goes out that the store does not
    // hold.
    p.GravarRestauracao(novo);
    return p.Reenviar(novo);
}

// Replaces the XML of a coupon without protocol, but only after a consultation answers "not found"
// with 217. An authorised or inconclusive reply raises before Revisar, so the original stays as it
// was.
void ExecutarRevisaoTotaisLegados(const TCupomLegadoConsulta& cupom, bool& ocupado,
                                  const TOperacoesRevisaoTotaisLegados& op) {
    if (!cupom.Protocolo.trimmed().isEmpty())
        return;
    if (ocupado)
        throw EInvalidOpException(QStringLiteral("Aguarde o processamento fiscal em andamento"));
    // Runs before the flag is set: if it raises, there is nothing to clear and Limpar is not
    // called.
    op.ConferirOriginal();
    ocupado = true;
    // Its destructor runs on the way out, normal or by exception. An exception leaving a
    // destructor would end the program, hence the empty catch; the flag drops only after Limpar,
    // so no other operation starts during the cleanup.
    struct TFim {
        bool& Ocupado;
        const std::function<void()>& Limpar;
        ~TFim() {
            try {
                if (Limpar)
                    Limpar();
            } catch (...) {
            }
            Ocupado = false;
        }
    } fim{ocupado, op.Limpar};
    op.CarregarOriginal();
    const TRetornoFiscal r = op.Consultar();
    if (r.Tipo == rfAutorizado) {
        op.AoConfirmarAutorizacao();
        throw EInvalidOpException(QStringLiteral("SEFAZ confirmou autorizacao; XML preservado sem revisao"));
    }
    if (r.Tipo != rfNaoLocalizado || r.CStat != 217)
        throw EInvalidOpException(QStringLiteral("Consulta fiscal inconclusiva para revisao; preserve o XML original"));
    const QString revisado = op.Revisar();
    op.Gravar(revisado);
    if (op.AoGravar)
        op.AoGravar();
}

// The alias goes into the SQL as text, not as a bound parameter, so it must be a table alias
// written in code. The inner joins require an event: a cancellation request without one does not
// satisfy the condition.
QString CondicaoCancelamentoHistorico(const QString& a) {
    return QStringLiteral("exists (select 1 from TB_PDV_DOCUMENTO_HIST DHX join TB_PDV_CANCEL_HIST CHX on "
                          "CHX.ID_DOCUMENTO = DHX.ID join TB_PDV_CANCEL_HIST_EVT CEX on CEX.ID_PEDIDO = CHX.ID where "
                          "DHX.TERMINAL = %1.ECF and DHX.EMISSAO_ORIGINAL = %1.DT_EMISSAO)")
        .arg(a);
}

// Looks for the authorised coupon B that repeats the sale of the paid coupon A, which has no key,
// protocol or XML. Exactly one match is accepted; none or several raise.
TVinculoCupom BuscarNFCeCorrespondente(TUnidadeTrabalho& u, int terminal, const QString& emissao,
                                       const TValidarXMLCorrespondente& validar) {
    // Terminal, calendar day and total must agree, so sales at 23:59 and 00:01 never pair. "is not
    // distinct from" lets two nulls count as equal, where "=" would reject them. Items and
    // payments are compared by equal row counts plus no row of A lacking a counterpart in B; the
    // counts catch extra rows in B, which the second test alone would miss.
    static const QString sql = QStringLiteral(
        "select trim(cast(A.DT_EMISSAO as varchar(30))) as ORIGEM, trim(cast(B.DT_EMISSAO as varchar(30))) as "
        "DESTINO, A.VL_TOTAL, B.DFE_CHAVE, B.DFE_PROTOCOLO, B.DFE_XML, B.DFE_NUMERO, B.DFE_SERIE "
        "from TB_CUPOM A join TB_CUPOM B on B.ECF = A.ECF and B.VL_TOTAL = A.VL_TOTAL and B.DT_EMISSAO <> A.DT_EMISSAO "
        "where A.ECF = :T and A.DT_EMISSAO = cast(cast(:EXATA as varchar(30)) as timestamp) "
        "and coalesce(A.CANCELADO, 'N') <> 'S' and A.SITUACAO = 'F' and A.DFE_MODELO = 65 and A.VL_TOTAL > 0 "
        "and A.VL_TOTAL = A.VL_PAGO and coalesce(trim(A.DFE_CHAVE), '') = '' "
        "and coalesce(trim(A.DFE_PROTOCOLO), '') = '' and (A.DFE_XML is null or char_length(A.DFE_XML) = 0) "
        "and cast(B.DT_EMISSAO as date) = cast(A.DT_EMISSAO as date) and B.SITUACAO = 'F' and B.CANCELADO = 'N' "
        "and B.DFE_MODELO = 65 and B.DFE_STATUS in (100, 150) and char_length(trim(B.DFE_CHAVE)) = 44 "
        "and coalesce(trim(B.DFE_PROTOCOLO), '') <> '' "
        "and B.DFE_XML containing ('Id=\"NFe' || trim(B.DFE_CHAVE) || '\"') "
        "and B.DFE_XML containing ('<nProt>' || trim(B.DFE_PROTOCOLO) || '</nProt>') "
        "and A.ID_CLIENTE is not distinct from B.ID_CLIENTE and A.CPF_CNPJ is not distinct from B.CPF_CNPJ "
        "and A.VL_SUBTOTAL is not distinct from B.VL_SUBTOTAL and A.VL_DESCONTO is not distinct from B.VL_DESCONTO "
        "and A.VL_ACRESCIMO is not distinct from B.VL_ACRESCIMO and A.VL_TROCO is not distinct from B.VL_TROCO "
        "and exists (select 1 from TB_CUPOM_ITEM IA where IA.ECF = A.ECF and IA.DT_EMISSAO = A.DT_EMISSAO and "
        "coalesce(IA.CANCELADO, 'N') <> 'S') "
        "and (select count(*) from TB_CUPOM_ITEM I where I.ECF = A.ECF and I.DT_EMISSAO = A.DT_EMISSAO) = "
        "(select count(*) from TB_CUPOM_ITEM I where I.ECF = B.ECF and I.DT_EMISSAO = B.DT_EMISSAO) "
        "and not exists (select 1 from TB_CUPOM_ITEM IA where IA.ECF = A.ECF and IA.DT_EMISSAO = A.DT_EMISSAO and "
        "not exists (select 1 from TB_CUPOM_ITEM IB where IB.ECF = B.ECF and IB.DT_EMISSAO = B.DT_EMISSAO and "
        "IB.ID_ITEM = IA.ID_ITEM and IB.ID_PRODUTO = IA.ID_PRODUTO and IB.QUANTIDADE is not distinct from "
        "IA.QUANTIDADE and IB.VL_UNITARIO is not distinct from IA.VL_UNITARIO and IB.VL_DESCONTO is not distinct "
        "from IA.VL_DESCONTO and IB.CANCELADO is not distinct from IA.CANCELADO)) "
        "and exists (select 1 from TB_CUPOM_FINALIZADORA FA where FA.ECF = A.ECF and FA.DT_EMISSAO = A.DT_EMISSAO) "
        "and (select count(*) from TB_CUPOM_FINALIZADORA F where F.ECF = A.ECF and F.DT_EMISSAO = A.DT_EMISSAO) = "
        "(select count(*) from TB_CUPOM_FINALIZADORA F where F.ECF = B.ECF and F.DT_EMISSAO = B.DT_EMISSAO) "
        "and not exists (select 1 from TB_CUPOM_FINALIZADORA FA where FA.ECF = A.ECF and FA.DT_EMISSAO = "
        "A.DT_EMISSAO and not exists (select 1 from TB_CUPOM_FINALIZADORA FB where FB.ECF = B.ECF and "
        "FB.DT_EMISSAO = B.DT_EMISSAO and FB.ID_FINALIZADORA = FA.ID_FINALIZADORA and FB.VL_PAGO is not distinct "
        "from FA.VL_PAGO and FB.VL_TROCO is not distinct from FA.VL_TROCO))");
    const auto linhas = u.Linhas(sql, {{"T", terminal}, {"EXATA", emissao}});
    if (linhas.isEmpty())
        throw EInvalidOpException(QStringLiteral("Nenhuma NFC-e autorizada corresponde integralmente ao cupom."));
    const TRegistro& b = linhas.front();
    // The result of validar is not used, so it can refuse the match only by raising. It receives
    // the row's XML with the values the row states, to be compared with each other.
    if (validar)
        validar(b.Texto("DFE_XML"), b.Texto("DFE_PROTOCOLO").trimmed(), b.Texto("DFE_CHAVE").trimmed(),
                b.Inteiro("DFE_SERIE"), b.Inteiro("DFE_NUMERO"));
    if (linhas.size() > 1)
        throw EInvalidOpException(
            QStringLiteral("Mais de uma NFC-e corresponde ao cupom. Confira as operacoes antes de vincular."));
    return {b.Texto("ORIGEM").trimmed(), b.Texto("DESTINO").trimmed(), b.Texto("DFE_CHAVE").trimmed(),
            b.Texto("DFE_PROTOCOLO").trimmed(), b.Moeda("VL_TOTAL")};
}

// Records the link the operator confirmed on screen, after searching again inside the transaction.
// Neither coupon is changed; only the link table gains a row.
void RegistrarConciliacaoCupom(TConexao& conexao, int terminal, int operador, const QString& emissao,
                               const TVinculoCupom& esperado, const TValidarXMLCorrespondente& validar) {
    // The transaction must be this routine's own, because it takes locks and confirms at the end;
    // inside another one it would confirm the caller's work as well.
    if (operador < 1 || conexao.EmTransacao())
        throw EInvalidOpException(QStringLiteral("Conciliacao exige operador e transacao propria"));
    TUnidadeTrabalho u(conexao, nullptr);
    // Both coupons are locked before the new search, so neither can be changed by another
    // connection between the check and the insert.
    for (const QString& e : {esperado.Origem, esperado.Destino})
        u.Registro(QStringLiteral("select DT_EMISSAO from TB_CUPOM where ECF = :T and DT_EMISSAO = ") +
                       SqlEmissaoExata + QStringLiteral(" with lock"),
                   {{"T", terminal}, {"EXATA", e}});
    const TVinculoCupom atual = BuscarNFCeCorrespondente(u, terminal, emissao, validar);
    if (!atual.Corresponde(esperado))
        throw EInvalidOpException(QStringLiteral("Correspondencia mudou. Atualize a grade."));
    // A link already present is left alone and the routine still ends normally, so repeating the
    // confirmation adds no second row.
    const auto existe = u.Registro(
        QStringLiteral("select 1 from TB_CONCILIACAO_CUPOM_NFCE where ECF_ORIGEM = :T and EMISSAO_ORIGEM = "
                       "cast(cast(:O as varchar(30)) as timestamp) and ECF_AUTORIZADO = :T and EMISSAO_AUTORIZADA = "
                       "cast(cast(:D as varchar(30)) as timestamp)"),
        {{"T", terminal}, {"O", esperado.Origem}, {"D", esperado.Destino}});
    if (!existe) {
        u.Executar(QStringLiteral("insert into TB_CONCILIACAO_CUPOM_NFCE (ECF_ORIGEM, EMISSAO_ORIGEM, ECF_AUTORIZADO, "
                                  "EMISSAO_AUTORIZADA, MOTIVO, OPERADOR) values (:T, cast(cast(:O as varchar(30)) as "
                                  "timestamp), :T, cast(cast(:D as varchar(30)) as timestamp), :M, :OP)"),
                   {{"T", terminal},
                    {"O", esperado.Origem},
                    {"D", esperado.Destino},
                    {"M", QStringLiteral("Correspondencia local confirmada pelo operador %1. Recebimentos "
                                         "preservados.")
                              .arg(operador)},
                    {"OP", operador}});
    }
    u.Confirmar();
}

// Runs operacao with the flag set and calls conclusao afterwards, also when operacao raises. The
// flag is a plain bool: it stops a second call made while the first is running on the same thread,
// for instance from an event handler, and does not synchronise threads.
void ExecutarOperacaoFiscalExclusiva(bool& ocupado, const std::function<void()>& conclusao,
                                     const std::function<void()>& operacao) {
    if (ocupado)
        throw EInvalidOpException(QStringLiteral("Aguarde o processamento fiscal em andamento."));
    ocupado = true;
    // conclusao runs with the flag still set, so an exclusive operation started from it is
    // refused; its exceptions are swallowed because they would otherwise leave a destructor.
    struct TFim {
        bool& Ocupado;
        const std::function<void()>& Conclusao;
        ~TFim() {
            try {
                if (Conclusao)
                    Conclusao();
            } catch (...) {
            }
            Ocupado = false;
        }
    } fim{ocupado, conclusao};
    operacao();
}

// Raises when the old routines may not touch the selection. The historical cancellation is asked
// about last, and only with a coupon selected and a function given, so its cost is avoided in the
// other cases.
void ValidarOperacaoLegadaPermitida(bool vendaPersistidaSelecionada, bool cupomSelecionado,
                                    const std::function<bool()>& emCancelamentoHistorico) {
    if (vendaPersistidaSelecionada)
        throw EInvalidOpException(QStringLiteral("Venda comercial persistida: utilize o fluxo fiscal persistido. As "
                                                 "rotinas antigas nao podem alterar este documento."));
    if (cupomSelecionado && emCancelamentoHistorico && emCancelamentoHistorico())
        throw EInvalidOpException(QStringLiteral(
            "Documento em cancelamento historico: utilize Cancelar NFC-e para retomar o fluxo persistido."));
}

// Both refusals come before the flag is set, so a refused call leaves another operation's flag as
// it was.
TResultadoProcessamentoNFCe ExecutarProcessamentoNFCeDoTerminal(
    bool& ocupado, bool enviandoOffline, int terminalEmissao, int terminal,
    const std::function<TResultadoProcessamentoNFCe()>& processar) {
    if (enviandoOffline || ocupado)
        throw EDocumentoFiscal(QStringLiteral("Aguarde o processamento fiscal em andamento"));
    if (terminalEmissao != terminal)
        throw EDocumentoFiscal(QStringLiteral("Emissao comercial pertence a outro terminal"));
    ocupado = true;
    // The flag drops when processar returns or raises; on return, the result is already built by
    // then.
    struct TFim {
        bool& Ocupado;
        ~TFim() { Ocupado = false; }
    } fim{ocupado};
    return processar();
}

} // namespace Kestro::PDV::Fiscal
