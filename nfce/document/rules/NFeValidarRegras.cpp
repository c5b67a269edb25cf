/*
 * Runs the rejection rules over one document in a fixed order and gathers the failures in one
 * text. Validar fixes the instant of "now", clears the previous text, calls the rule groups, some
 * of them chosen by the document's model, and adds the heading only when something failed. Each
 * rule hands Regra or RegraItem a condition that is true on failure, so one failure does not stop
 * the rules after it. Emission and contingency times pass through Instante before they are
 * compared with "now".
 */
#include "nfce/document/rules/NFeValidarRegras.h"

#include <cmath>
#include <exception>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/ValidacoesCampo.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/rules/ComparacaoRegras.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Regras;

TNFeValidarRegras::TNFeValidarRegras(const TNFe& nfe) : FNFe(&nfe) {}

// A configured state wins over the document's cUF. Instante and RelogioUF use the same choice as
// the current time does, so all of them read one state's clock.
QString TNFeValidarRegras::UFDoRelogio() const { return VazioAparado(UF) ? CUFtoUF(NFe().Ide.cUF) : UF; }

bool TNFeValidarRegras::Validar() { return Validar(DataHoraAtualUF(TimeZoneConf, UFDoRelogio())); }

qint64 TNFeValidarRegras::Instante(const QDateTime& dataHora) const {
    // RegrasDocumento compares with MomentoZero to tell whether a contingency date was filled in,
    // so an unset date must give exactly that value.
    if (!dataHora.date().isValid())
        return MomentoZero();
    // Only the UTC mark stands for a bare wall clock; other date-times already know their offset
    // and convert directly.
    if (dataHora.timeSpec() != Qt::UTC)
        return dataHora.toMSecsSinceEpoch();
    int offset = 0;
    try {
        offset = OffsetUF(TimeZoneConf, UFDoRelogio(), dataHora);
    } catch (const std::exception&) {
        // A malformed manual offset: the clock is read as UTC, the check goes on.
    }
    // The offset is in seconds. A wall clock of 10:00 at -03:00 has offset -10800, and subtracting
    // it gives 13:00 UTC.
    return Momento(dataHora) - qint64(offset) * 1000;
}

qint64 TNFeValidarRegras::RelogioUF(const QDateTime& dataHora) const {
    try {
        return Momento(NoRelogioUF(TimeZoneConf, UFDoRelogio(), dataHora));
    } catch (const std::exception&) {
        // Falls back to the UTC clock, in line with the zero offset Instante keeps when the zone
        // setting cannot be used.
        return Momento(dataHora.toUTC());
    }
}

bool TNFeValidarRegras::Validar(const QDateTime& agora) {
    FpAgora = Instante(agora);
    // Regra and RegraItem only append, so without this a second run would repeat the failures of
    // the first.
    FErros.clear();

    RegrasAbertura();
    if (NFe().Ide.modelo == 55)
        RegrasModelo55();
    if (NFe().Ide.modelo == 65)
        RegrasModelo65();
    RegrasDocumento();
    if (NFe().Ide.modelo == 65 && !Vazio(NFe().infNFeSupl.qrCode))
        RegrasQRCode();
    RegrasItensTotaisPagamentos();

    // An empty text is the verdict itself, so the heading may be added only after the last group
    // and only when a failure is there; added earlier, it would make a passing document fail.
    if (!FErros.isEmpty())
        FErros.prepend(QStringLiteral("Erro(s) nas Regras de negócios da NF-e: ") + QString::number(NFe().Ide.nNF) +
                       QStringLiteral("\r\n"));
    return FErros.isEmpty();
}

void TNFeValidarRegras::Regra(bool falhou, QStringView mensagem) {
    if (!falhou)
        return;
    FErros += mensagem;
    FErros += QStringLiteral("\r\n");
}

void TNFeValidarRegras::RegraItem(bool falhou, QStringView mensagem, int nItem) {
    if (!falhou)
        return;
    FErros += mensagem;
    // The message must end in "[nItem: ", because the number and the closing bracket are added
    // here.
    FErros += QString::number(nItem);
    FErros += QStringLiteral("]\r\n");
}

bool TNFeValidarRegras::Versao4() const {
    // Rounding to whole hundredths keeps a version held as a binary fraction from falling just
    // below the limit: 4.00 gives 400 and 3.10 gives 310.
    return std::lround(NFe().infNFe.Versao * 100) >= 400;
}

void TNFeValidarRegras::RegrasAbertura() {
    const TNFe& n = NFe();
    const qint64 emissao = Instante(n.Ide.dEmi);

    // Compares the first two digits as text: municipality 3550308 passes for CodigoUF 35. A
    // CodigoUF left at 0 fails any nonzero municipality code.
    Regra(!Iguais(QString::number(n.Emit.EnderEmit.cMun).left(2), QString::number(CodigoUF)),
          u"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora");
    // An emission exactly thirty days old still passes.
    Regra(FpAgora - emissao > 30 * kDia, u"228-Rejeição: Data de Emissão muito atrasada");
    Regra(std::lround(n.infNFe.Versao * 100) < 310, u"701-Rejeição: Versão inválida");
    // The document's time may run up to five minutes ahead of "now".
    Regra(emissao > FpAgora + 5 * kMinuto, u"703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento");
    Regra(n.Ide.cNF == n.Ide.nNF || !ConferirCodigoNumerico(n.Ide.cNF, n.Ide.nNF, 8),
          u"897-Rejeição: Código numérico em formato inválido ");
}

void TNFeValidarRegras::RegrasDocumento() {
    const TNFe& n = NFe();
    const TIde& ide = n.Ide;
    const int cUFEmit = UFtoCUF(n.Emit.EnderEmit.UF);
    const bool svc = ide.tpEmis == teSVCAN || ide.tpEmis == teSVCRS;

    Regra(!ValidarChave(n.infNFe.ID), u"253-Rejeição: Digito Verificador da chave de acesso composta inválida");
    Regra(!ConferirDigitoMunicipio(ide.cMunFG), u"270-Rejeição: Código Município do Fato Gerador: dígito inválido");
    Regra(DoisPrimeirosDigitos(ide.cMunFG) != cUFEmit,
          u"271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente");
    // ide.tpEmis is the document's own emission type and the bare tpEmis is the configured one.
    // This rule catches a SCAN or SVC document under a normal setting, and the next one an SVC
    // setting with a document of another type.
    Regra((ide.tpEmis == teSCAN || svc) && tpEmis == 1,
          u"570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC");
    Regra((tpEmis == 6 || tpEmis == 7) && !svc,
          u"713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada");
    Regra(ide.tpAmb != Ambiente, u"252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do "
                                 u"ambiente da NF-e difere do ambiente do Web Service)");
    Regra((ide.procEmi == peAvulsaFisco || ide.procEmi == peAvulsaContribuinte) && ide.tpEmis != teNormal,
          u"370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido");

    const qint64 contingencia = Instante(ide.dhCont);
    // Vazio does not trim, so a justification made of blanks alone counts as filled in, both here
    // and in rule 557.
    Regra(ide.tpEmis == teNormal && (!Vazio(ide.xJust) || contingencia != MomentoZero()),
          u"556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal");
    Regra((ide.tpEmis == teContingencia || ide.tpEmis == teFSDA || ide.tpEmis == teOffLine) && Vazio(ide.xJust),
          u"557-A Justificativa de entrada em contingência deve ser informada");
    Regra(contingencia > FpAgora, u"558-Rejeição: Data de entrada em contingência posterior a data de recebimento");
    // An unset contingency date is the zero moment of 1899; without the first test each document
    // lacking one would be reported as too old.
    Regra(contingencia > MomentoZero() && FpAgora - contingencia > 30 * kDia,
          u"569-Rejeição: Data de entrada em contingência muito atrasada");

    Regra(!ValidarCNPJouCPF(n.Emit.CNPJCPF), u"207-Rejeição: CNPJ do emitente inválido");
    Regra(!ConferirDigitoMunicipio(n.Emit.EnderEmit.cMun),
          u"272-Rejeição: Código Município do Emitente: dígito inválido");
    Regra(DoisPrimeirosDigitos(n.Emit.EnderEmit.cMun) != cUFEmit,
          u"273-Rejeição: Código Município do Emitente: difere da UF do emitente");
    Regra(Vazio(n.Emit.IE), u"229-Rejeição: IE do emitente não informada");
    Regra(!ConferirInscricaoEstadual(n.Emit.IE, n.Emit.EnderEmit.UF), u"209-Rejeição: IE do emitente inválida ");
    // The length counts letters and digits only, so punctuation does not matter. An identification
    // of 13 characters or fewer, such as a CPF, is not judged by this rule.
    Regra(LetrasEDigitos(n.Dest.CNPJCPF).size() > 13 && !ValidarCNPJ(n.Dest.CNPJCPF),
          u"208-Rejeição: CNPJ do destinatário inválido");

    RegrasLocais();

    const TTransporta& t = n.Transp.Transporta;
    // The carrier is optional: a blank identification or a blank IE leaves its own rules out.
    if (!VazioAparado(t.CNPJCPF)) {
        const qsizetype tamanho = LetrasEDigitos(t.CNPJCPF).size();
        Regra(tamanho > 13 && !ValidarCNPJ(t.CNPJCPF), u"542-Rejeição: CNPJ do Transportador inválido");
        Regra(tamanho <= 11 && !ValidarCPF(t.CNPJCPF), u"543-Rejeição: CPF do Transportador inválido");
    }
    if (!VazioAparado(t.IE)) {
        Regra(VazioAparado(t.UF), u"559-Rejeição: UF do Transportador não informada");
        Regra(!ConferirInscricaoEstadual(t.IE, t.UF), u"544-Rejeição: IE do Transportador inválida");
    }

    for (const auto& aut : n.autXML) {
        // Up to 11 characters the entry is judged as a CPF and beyond that as a CNPJ, so exactly
        // one of the two checks applies to it.
        const qsizetype tamanho = LetrasEDigitos(aut.CNPJCPF).size();
        Regra(tamanho <= 11 && !ValidarCPF(aut.CNPJCPF), u"325-Rejeição: CPF autorizado para download inválido");
        Regra(tamanho > 11 && !ValidarCNPJ(aut.CNPJCPF), u"323-Rejeição: CNPJ autorizado para download inválido");
    }
}

// Pick-up and delivery places. The delivery's "EX" of rule 515 is compared
// with letter case, as the authority's rule does.
void TNFeValidarRegras::RegrasLocais() {
    const TNFe& n = NFe();
    // True when the municipality lies outside the state. For "EX" the code must begin with 99, as
    // 9999999 does; for SP it must begin with 35.
    auto ufLocal = [](const TLocal& local) {
        return DoisPrimeirosDigitos(local.cMun) != (Iguais(local.UF, u"EX") ? 99 : UFtoCUF(local.UF));
    };

    const TRetirada& r = n.Retirada;
    Regra(Iguais(r.UF, u"EX") && r.cMun != 9999999, u"513-Rejeição: Código Município do Local de Retirada deve ser "
                                                    u"9999999 para UF retirada = \"EX\"");
    // The municipality name shows whether the place was informed at all; without that test an
    // absent group would have its zero code checked.
    Regra(!Iguais(r.UF, u"EX") && !Vazio(r.xMun) && !ConferirDigitoMunicipio(r.cMun),
          u"276-Rejeição: Código Município do Local de Retirada: dígito inválido");
    Regra(!Vazio(r.UF) && r.cMun > 0 && ufLocal(r),
          u"277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada");

    const TEntrega& e = n.Entrega;
    Regra(e.UF == u"EX" && e.cMun != 9999999, u"515-Rejeição: Código Município do Local de Entrega deve ser 9999999 "
                                              u"para UF entrega = \"EX\"");
    Regra(!Iguais(e.UF, u"EX") && !Vazio(e.xMun) && !ConferirDigitoMunicipio(e.cMun),
          u"278-Rejeição: Código Município do Local de Entrega: dígito inválido");
    Regra(!Vazio(e.UF) && e.cMun > 0 && ufLocal(e),
          u"279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega");
}

} // namespace Kestro::PDV::Fiscal::NFe
