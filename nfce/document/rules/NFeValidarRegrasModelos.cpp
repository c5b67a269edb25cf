// Rules of one model only: the NF-e (55) and the NFC-e (65).
#include "nfce/document/rules/NFeValidarRegras.h"

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/ValidacoesCampo.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/rules/ComparacaoRegras.h"

#include <QCryptographicHash>
#include <QStringList>

#include <exception>
#include <optional>

namespace Kestro::PDV::Fiscal::NFe {

using namespace Regras;

namespace {

// One non-blank field among plate, UF and RNTC is enough to count as a vehicle, and a field of
// spaces counts as blank. Rule 868 of the NF-e and rule 756 of the NFC-e share this test, so a
// change here moves both.
bool VeiculoInformado(const TTransp& t) {
    return !VazioAparado(t.veicTransp.placa) || !VazioAparado(t.veicTransp.UF) || !VazioAparado(t.veicTransp.RNTC);
}

// Looks for a referenced key on the items instead of on the document header, and stops at the
// first one found. A reference group whose key is empty does not count. A hit switches off rule
// 321, because a return may name its source document item by item.
bool TemDFeReferenciado(const TNFe& n) {
    for (const auto& det : n.Det)
        for (const auto& ref : det.DFeReferenciado)
            if (!Vazio(ref.chaveAcesso))
                return true;
    return false;
}

// UFs that do not allow NFC-e home delivery (rule 785), compared exactly.
constexpr const char16_t* kUFsSemEntregaDomicilio[] = {u"XX"};

} // namespace

// Texts are recorded in the order the rules run, and the tests compare the whole text, so moving a
// rule changes the visible result. A failed rule does not stop the next ones: one document can
// collect several texts. The only early exit is the version check further down.
void TNFeValidarRegras::RegrasModelo55() {
    const TNFe& n = NFe();
    const TIde& ide = n.Ide;
    const TDest& dest = n.Dest;
    // An NF-e may come without an exit date, which reads as MomentoZero(). Rules 505 and 506
    // therefore ask comSaida first; without it an absent date would be compared as if it were a
    // real one.
    const qint64 saida = Instante(ide.dSaiEnt);
    const bool comSaida = saida != MomentoZero();

    if (!TemDFeReferenciado(n))
        Regra(ide.finNFe == fnDevolucao && ide.NFref.IsEmpty(),
              u"321-Rejeição: NF-e devolução não possui NF referenciada");
    // The limit is strict in both directions: exactly 30 days passes and 30 days plus one second
    // fails. An exit 31 days before now, on a document issued a minute ago, fails 505 and also
    // 506, since it precedes the emission too.
    Regra(saida - FpAgora > 30 * kDia, u"504-Rejeição: Data de Entrada/Saída posterior ao permitido");
    Regra(comSaida && FpAgora - saida > 30 * kDia, u"505-Rejeição: Data de Entrada/Saída anterior ao permitido");
    Regra(comSaida && saida < Instante(ide.dEmi), u"506-Rejeição: Data de Saída menor que a Data de Emissão");
    // These two print layouts are the ones rule 709 demands from an NFC-e, so the two rules divide
    // the layouts between the models.
    Regra(ide.tpImp == tiNFCe || ide.tpImp == tiMsgEletronica, u"710-Rejeição: NF-e com formato de DANFE inválido");
    Regra(ide.tpEmis == teOffLine && ide.tpImp != tiSimplificadoTipo2,
          u"711-Rejeição: NF-e com contingência off-line em operação não permitida");

    // A complementary NF-e needs exactly one reference: none gives 254, two or more give 255, and
    // only a single one has its content compared below.
    const bool complementar = ide.finNFe == fnComplementar;
    Regra(complementar && ide.NFref.Count() == 0, u"254-Rejeição: NF-e complementar não possui NF referenciada");
    Regra(complementar && ide.NFref.Count() > 1, u"255-Rejeição: NF-e complementar possui mais de uma NF referenciada");
    // The count check also protects the index: NFref[0] is read only when that element exists.
    if (complementar && ide.NFref.Count() == 1) {
        const TNFrefCollectionItem& ref = ide.NFref[0];
        const QString& emitente = n.Emit.CNPJCPF;
        // The issuer may stand in either of two reference forms, and a blank one is skipped. A
        // reference that carries just an electronic key leaves both blank and passes.
        Regra((!Vazio(ref.RefNF.CNPJ) && !Iguais(ref.RefNF.CNPJ, emitente)) ||
                  (!Vazio(ref.RefNFP.CNPJCPF) && !Iguais(ref.RefNFP.CNPJCPF, emitente)),
              u"269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada");
        const int cUFEmit = UFtoCUF(n.Emit.EnderEmit.UF);
        // The state codes are compared only in the form whose number is above zero, because an
        // unused form keeps a state code that means nothing. For an issuer in SP (35), a
        // referenced invoice with number 1 and state 41 fails.
        Regra((ref.RefNF.nNF > 0 && ref.RefNF.cUF != cUFEmit) || (ref.RefNFP.nNF > 0 && ref.RefNFP.cUF != cUFEmit),
              u"678-Rejeição: NF referenciada com UF diferente da NF-e complementar");
    }

    Regra(ide.indPres == pcEntregaDomicilio && ide.tpImp != tiSimplificadoTipo2,
          u"794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio");
    // Punctuation is dropped before counting, so "111.444.777-34" has 11 characters and is judged
    // as a CPF. An empty document passes here, and one longer than 11, such as a CNPJ, is left
    // alone.
    const qsizetype tamanhoDest = LetrasEDigitos(dest.CNPJCPF).size();
    Regra(tamanhoDest > 0 && tamanhoDest <= 11 && !ValidarCPF(dest.CNPJCPF),
          u"237-Rejeição: CPF do destinatário inválido");
    Regra(ide.idDest == doInterestadual && VazioAparado(dest.CNPJCPF),
          u"721-Rejeição: Operação interestadual deve informar CNPJ ou CPF");
    Regra(ide.idDest == doInterna && !VazioAparado(dest.idEstrangeiro) && ide.indFinal != cfConsumidorFinal,
          u"723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final");
    Regra(VazioAparado(dest.xNome), u"724-Rejeição: NF-e sem o nome do destinatário");
    Regra(VazioAparado(dest.EnderDest.xLgr), u"726-Rejeição: NF-e sem a informação de endereço do destinatário");

    // The comparison ignores case, so "ex" is abroad too. Rule 509 follows from this UF alone,
    // whatever idDest says, while 727 and 771 check that idDest and the UF agree.
    const bool destinoExterior = Iguais(dest.EnderDest.UF, u"EX");
    Regra(destinoExterior && dest.EnderDest.cMun != 9999999,
          u"509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior");
    Regra(ide.idDest == doExterior && !destinoExterior, u"727-Rejeição: Operação com Exterior e UF diferente de EX");
    Regra(ide.idDest == doInterestadual && destinoExterior,
          u"771-Rejeição: Operação Interestadual e UF de destino com EX");
    // A sale in person is exempt: a buyer who lives in another state can still make an internal
    // purchase at the counter.
    Regra(ide.idDest == doInterna && !Iguais(dest.EnderDest.UF, n.Emit.EnderEmit.UF) && ide.indPres != pcPresencial,
          u"773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial");
    // Only the non-contributor indicator is accepted for a recipient abroad; inIsento fails just
    // as a contributor does.
    Regra(ide.idDest == doExterior && dest.indIEDest != inNaoContribuinte,
          u"790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS");
    // The payment group changes from forbidden to mandatory with version 4, so at most one of
    // these two rules can fire for a document.
    Regra(!Versao4() && !n.pag.IsEmpty(), u"768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento");
    Regra(Versao4() && n.pag.IsEmpty(), u"769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento");

    // The rules below exist only for version 4. A 3.10 document sold outside the establishment
    // without a reference leaves here and never meets rule 864.
    if (!Versao4())
        return;
    Regra(ide.indPres == pcPresencialForaEstabelecimento && ide.NFref.IsEmpty(),
          u"864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
          u"referenciada");
    Regra(ide.idDest == doInterestadual && (VeiculoInformado(n.Transp) || !n.Transp.Reboque.IsEmpty()),
          u"868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados");
    // Invoice figures are checked for normal and complementary documents only, so a return or an
    // adjustment may carry figures that would fail there.
    if (ide.finNFe == fnNormal || ide.finNFe == fnComplementar)
        RegrasFatura55();
}

// Invoice and instalments (tolerance 0.001).
void TNFeValidarRegras::RegrasFatura55() {
    const TNFe& n = NFe();
    const TFat& fat = n.Cobr.Fat;
    Regra(Maior(fat.vDesc, fat.vOrig), u"895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura");
    // A document with no invoice has zero in the three amounts and passes, since 0 = 0 - 0. With
    // an original of 10.00 and a discount of 10.01, a net of -0.01 satisfies this rule, and only
    // 895 speaks.
    Regra(Difere(fat.vLiq, fat.vOrig - fat.vDesc),
          u"902-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto");

    // Due dates are compared with the day of emission on the state's clock, not with its instant.
    // A document issued at 10:30 may have an instalment due at 00:00 of the same day.
    const qint64 dataEmissao = DataDe(RelogioUF(n.Ide.dEmi));
    // Starting from the emission day gives the first instalment something to be compared with, so
    // a first due date before the emission fails both 894 and 867.
    qint64 anterior = dataEmissao;
    TDecimal soma;
    for (const auto& dup : n.Cobr.Dup) {
        const qint64 vencimento = Momento(dup.dVenc);
        Regra(Vazio(dup.nDup), u"857-Rejeição: Número da parcela inválido ou não informado");
        Regra(vencimento < dataEmissao,
              u"894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão");
        Regra(vencimento < anterior, u"867-Rejeição: Data de vencimento da parcela não informada ou menor que a "
                                     u"Data de vencimento da parcela anterior");
        // The date advances even when the instalment failed, so each one is measured against its
        // direct predecessor. Due dates at +30, +20 and -1 days give 867 for the second, then 894
        // and 867 for the third.
        anterior = vencimento;
        soma += dup.vDup;
    }
    // Without instalments the sum is zero and would fall below any invoice amount, so a document
    // paid without them skips the rule.
    if (!n.Cobr.Dup.IsEmpty()) {
        // Only a shortfall counts; instalments that add up to more than both amounts pass. The
        // second comparison works from the original minus the discount: with an original of 10.00,
        // a net of 9.99 and one instalment of 9.99, the sum reaches the net but still fails.
        const bool abaixoLiquido = Menor(soma, fat.vLiq) && MaiorQueZero(fat.vLiq);
        Regra(abaixoLiquido || Menor(soma, fat.vOrig - fat.vDesc),
              u"851-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura");
    }
}

// An NFC-e is a sale to a final consumer, in person and inside the state, so most rules here
// forbid a group or a value. Home delivery is the exception that runs through them: it lifts 717,
// 753 and 754 and brings in 785, 786 and 787. No rule here depends on the version.
void TNFeValidarRegras::RegrasModelo65() {
    const TNFe& n = NFe();
    const TIde& ide = n.Ide;
    const TTransp& transp = n.Transp;
    const bool entregaDomicilio = ide.indPres == pcEntregaDomicilio;

    // A rule about the recipient: an NFC-e without one (no dest group) never fails it.
    Regra(n.Dest.Identificado() && n.Dest.indIEDest != inNaoContribuinte,
          u"789-Rejeição: NFC-e para destinatário contribuinte de ICMS");
    // Offline emission is left out because such a document is sent after the sale, and the
    // ten-minute limit would reject it. SCAN and SVC count as online although 782 and 783 refuse
    // them, so a late one collects both texts.
    const bool emissaoOnline =
        ide.tpEmis == teNormal || ide.tpEmis == teSCAN || ide.tpEmis == teSVCAN || ide.tpEmis == teSVCRS;
    // Exactly ten minutes still passes; only an older emission fails.
    Regra(emissaoOnline && Instante(ide.dEmi) < FpAgora - 10 * kMinuto,
          u"704-Rejeição: NFC-e com Data-Hora de emissão atrasada");
    Regra(Instante(ide.dSaiEnt) != MomentoZero(), u"705-Rejeição: NFC-e com data de entrada/saída");
    Regra(ide.tpNF == tnEntrada, u"706-Rejeição: NFC-e para operação de entrada");
    Regra(ide.idDest != doInterna, u"707-NFC-e para operação interestadual ou com o exterior");
    Regra(ide.tpImp != tiNFCe && ide.tpImp != tiMsgEletronica, u"709-Rejeição: NFC-e com formato de DANFE inválido");
    Regra(ide.tpEmis == teSCAN, u"782-Rejeição: NFC-e não é autorizada pelo SCAN");
    Regra(ide.tpEmis == teSVCAN || ide.tpEmis == teSVCRS, u"783-Rejeição: NFC-e não é autorizada pela SVC");
    Regra(ide.finNFe != fnNormal, u"715-Rejeição: Rejeição: NFC-e com finalidade inválida");
    Regra(ide.indFinal == cfNao, u"716-Rejeição: NFC-e em operação não destinada a consumidor final");
    Regra(ide.indPres != pcPresencial && !entregaDomicilio, u"717-Rejeição: NFC-e em operação não presencial");
    // The loop keeps a hit found earlier, so another UF added to the table takes effect without
    // any change here.
    bool ufSemEntrega = false;
    for (const char16_t* uf : kUFsSemEntregaDomicilio)
        ufSemEntrega = ufSemEntrega || n.Emit.EnderEmit.UF == QStringView(uf);
    Regra(entregaDomicilio && ufSemEntrega, u"785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF");
    Regra(!ide.NFref.IsEmpty(), u"708-Rejeição: NFC-e não pode referenciar documento fiscal");
    Regra(!VazioAparado(n.Emit.IEST), u"718-Rejeição: NFC-e não deve informar IE de Substituto Tributário");
    // A street in either place is enough: the delivery address or the recipient's own. Spaces
    // count as blank.
    Regra(entregaDomicilio && VazioAparado(n.Entrega.xLgr) && VazioAparado(n.Dest.EnderDest.xLgr),
          u"787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário");
    Regra(!VazioAparado(n.Dest.IE), u"729-Rejeição: NFC-e com informação da IE do destinatário");
    Regra(!VazioAparado(n.Dest.ISUF), u"730-Rejeição: NFC-e com Inscrição Suframa");
    Regra(transp.modFrete != mfSemFrete && !entregaDomicilio, u"753-Rejeição: NFC-e com Frete");

    const TTransporta& t = transp.Transporta;
    // Any single field makes the carrier present, even just the city. The two rules below are
    // opposites: without home delivery nothing may be filled, and with it the document and the
    // name are both required.
    const bool transportador = !VazioAparado(t.CNPJCPF) || !VazioAparado(t.xNome) || !VazioAparado(t.IE) ||
                               !VazioAparado(t.xEnder) || !VazioAparado(t.xMun) || !VazioAparado(t.UF);
    Regra(!entregaDomicilio && transportador, u"754-Rejeição: NFC-e com dados do Transportador");
    Regra(entregaDomicilio && (VazioAparado(t.CNPJCPF) || VazioAparado(t.xNome)),
          u"786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador");

    const TretTransp& ret = transp.retTransp;
    Regra(MaiorQueZero(ret.vServ) || MaiorQueZero(ret.vBCRet) || MaiorQueZero(ret.pICMSRet) ||
              MaiorQueZero(ret.vICMSRet) || !VazioAparado(ret.CFOP) || ret.cMunFG > 0,
          u"755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte");
    Regra(VeiculoInformado(transp), u"756-Rejeição: NFC-e com dados do veículo de Transporte");
    // The presence of a trailer entry is what counts, so one with every field blank is still
    // refused.
    Regra(!transp.Reboque.IsEmpty(), u"757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte");
    Regra(!VazioAparado(transp.vagao), u"758-Rejeição: NFC-e com dados do Vagão de Transporte");
    Regra(!VazioAparado(transp.balsa), u"759-Rejeição: NFC-e com dados da Balsa de Transporte");

    const TFat& fat = n.Cobr.Fat;
    Regra(!VazioAparado(fat.nFat) || MaiorQueZero(fat.vOrig) || MaiorQueZero(fat.vDesc) || MaiorQueZero(fat.vLiq) ||
              !n.Cobr.Dup.IsEmpty(),
          u"760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)");
    // Unlike model 55, the payment group is required in every version, so a 3.10 document without
    // it fails as well.
    Regra(n.pag.IsEmpty(), u"769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento");
    Regra(!VazioAparado(n.compra.xNEmp) || !VazioAparado(n.compra.xPed) || !VazioAparado(n.compra.xCont),
          u"762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)");
    Regra(!VazioAparado(n.cana.safra) || !VazioAparado(n.cana.ref) || !n.cana.fordia.IsEmpty() ||
              !n.cana.deduc.IsEmpty(),
          u"763-Rejeição: NFC-e com dados de aquisição de Cana");
}

} // namespace Kestro::PDV::Fiscal::NFe

namespace Kestro::PDV::Fiscal::NFe {

using namespace Regras;

// The QR code as the authority reads it: the address before "?", then either
// "p=" and the fields of versions 2 and 3 separated by "|" (key, version,
// environment, [offline: day, total, digest,] CSC id, hash), or the named
// parameters of version 1 (only its key is read here).
void TNFeValidarRegras::RegrasQRCode() {
    const TinfNFeSupl& supl = NFe().infNFeSupl;
    const QString qr = supl.qrCode.trimmed();
    // A text without "?" is taken whole as the address. It then has no parameters, the key stays
    // empty and 397 fires.
    const qsizetype q = qr.indexOf(u'?');
    const QString endereco = q < 0 ? qr : qr.left(q);
    const QString parametros = q < 0 ? QString() : qr.mid(q + 1);
    QStringList campos;
    QString chaveQR;
    int versao = 1;
    // QStringList::value returns an empty string past the end, so a short list cannot break these
    // reads. An absent or non-numeric version becomes 0, which matches neither the hash check nor
    // the consultation address below.
    if (parametros.startsWith(QStringLiteral("p="))) {
        campos = parametros.mid(2).split(u'|');
        chaveQR = campos.value(0);
        versao = campos.value(1).toInt();
    } else {
        for (const QString& p : parametros.split(u'&'))
            if (p.startsWith(QStringLiteral("chNFe=")))
                chaveQR = p.mid(6);
    }
    // The expected address depends on the version of the code. A version with no entry, or with a
    // blank one, is not judged; upper and lower case are treated alike.
    const auto publicado = URLQRCode.find(versao);
    Regra(publicado != URLQRCode.end() && !Vazio(publicado->second) && !Iguais(endereco, publicado->second),
          u"395-Rejeição: Endereço do site da UF da Consulta via QR-Code diverge do previsto");
    Regra(chaveQR != RemoverPrefixoChave(NFe().infNFe.ID),
          u"397-Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (chAcesso)");
    // The hash can be recomputed only with the terminal's CSC, so a terminal without one skips
    // this check and keeps the others.
    if (versao == 2 && !Vazio(CSC)) {
        // SHA-1 of the fields before the hash, joined as written, and the CSC.
        const bool formato = campos.size() == 5 || campos.size() == 8;
        // The CSC is appended with no separator. For "key|2|2|1|hash" the digest covers
        // "key|2|2|1" followed by the CSC. Five fields are the online form and eight the offline
        // one; any other count fails whatever the hash.
        const QByteArray hash = QCryptographicHash::hash((campos.mid(0, campos.size() - 1).join(u'|') + CSC).toUtf8(),
                                                         QCryptographicHash::Sha1)
                                    .toHex();
        Regra(!formato || !Iguais(campos.last(), QString::fromLatin1(hash)),
              u"464-Rejeição: Código de Hash no QR-Code difere do calculado");
    }
    const QString chave = RemoverPrefixoChave(NFe().infNFe.ID);
    // The character at index 34 of the 44-character key is the emission type, and 9 means offline.
    // The size is tested first because at() must not be called past the end. This block does not
    // need the CSC.
    if (versao == 2 && campos.size() == 8 && chave.size() == 44 && chave.at(34) == u'9') {
        // An offline code is read without the document: its day, total and
        // digest must be the document's, whatever its hash says.
        const TNFe& n = NFe();
        QDateTime emissao;
        // The printed day is the day in the state. An emission at 23:30 on the 10th at -03:00 is
        // 02:30 UTC on the 11th, so UTC would expect "11". It serves only as the fallback when the
        // zone conversion throws.
        try {
            emissao = NoRelogioUF(TimeZoneConf, UFDoRelogio(), n.Ide.dEmi);
        } catch (const std::exception&) {
            emissao = n.Ide.dEmi.toUTC();
        }
        Regra(campos.at(3) != emissao.toString(QStringLiteral("dd")),
              u"921-Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (dhEmi)");
        // An unreadable total fails by itself, and that test must come first because the optional
        // is dereferenced next. Both sides are compared with two decimals.
        const std::optional<TDecimal> total = TDecimal::FromString(campos.at(4));
        Regra(!total || total->Texto(2) != n.Total.ICMSTot.vNF.Texto(2),
              u"922-Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (vNF)");
        // The code carries the hex of the digest's characters as stored, not of the bytes they
        // encode: a text "ab=" would appear as 61623d.
        Regra(!Iguais(campos.at(5), QString::fromLatin1(n.signature.DigestValue.toLatin1().toHex())),
              u"923-Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (digVal)");
    }
    // Version 1 has no such check, and a state with no configured consultation address is not
    // judged either.
    if (versao >= 2)
        Regra(!Vazio(URLConsulta) && !Iguais(supl.urlChave.trimmed(), URLConsulta),
              u"878-Rejeição: Endereço do site da UF da Consulta por chave de acesso diverge do previsto");
}

} // namespace Kestro::PDV::Fiscal::NFe
