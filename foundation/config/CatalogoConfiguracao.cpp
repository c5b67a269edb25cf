/*
 * Defines this terminal's settings as one table and checks the values that go into them. Construir
 * builds the table in code; Catalogo keeps one built copy, and Indice maps each entry's upper-case
 * section|key identifier to its place there, which is how lookups find a definition. Normalizar
 * turns incoming text into the form to keep, by the entry's type and range, whereas
 * ValidarValorConfiguracao checks a value that already has that form and knows nothing of ranges.
 * The remaining functions are small rules for editing and saving, with their data and callbacks
 * passed in.
 */
#include "foundation/config/CatalogoConfiguracao.h"

#include <QHash>
#include <limits>

#include "foundation/config/CodificacaoTexto.h"
#include "foundation/config/NumerosTexto.h"

namespace Kestro::PDV::Configuracao {

using Infraestrutura::EArgumentException;
using Infraestrutura::EEncodingError;
using Infraestrutura::EInvalidOpException;

namespace {

constexpr int MaxInt = std::numeric_limits<int>::max();

const QString AjudaCalendario = QStringLiteral(
    ". Exclusivo deste terminal. Calendario aplicavel a NFC-e, conferido pelo responsavel fiscal; nao usar calendario "
    "bancario por presuncao.");

class TConstrutorCatalogo {
public:
    std::vector<TDefinicaoConfigPDV> Itens;

    // Boolean or text entry: limits 0..MaxInt (0..0 when read-only).
    void BS(const char* secao, const char* chave, char tipo, const char* padrao, int pagina, const char* rotulo,
            const char* controle = "", bool somenteLeitura = false) {
        Adicionar(secao, chave, tipo, padrao, pagina, rotulo, controle, 0, somenteLeitura ? 0 : MaxInt, somenteLeitura);
    }
    // Integer or decimal entry with its range.
    void ID(const char* secao, const char* chave, char tipo, const char* padrao, int minimo, int maximo, int pagina,
            const char* rotulo, const char* controle = "", bool somenteLeitura = false) {
        Adicionar(secao, chave, tipo, padrao, pagina, rotulo, controle, minimo, maximo, somenteLeitura);
    }

private:
    void Adicionar(const char* secao, const char* chave, char tipo, const char* padrao, int pagina, const char* rotulo,
                   const char* controle, int minimo, int maximo, bool somenteLeitura) {
        TDefinicaoConfigPDV d;
        // fromLatin1 takes one character per byte, so the literals in the table are kept to plain
        // ASCII; an accented letter in a UTF-8 source would become two characters.
        d.Secao = QString::fromLatin1(secao);
        d.Chave = QString::fromLatin1(chave);
        d.Tipo = QLatin1Char(tipo);
        d.Padrao = QString::fromLatin1(padrao);
        d.Pagina = pagina;
        d.Rotulo = QString::fromLatin1(rotulo);
        d.Ajuda = d.Secao == QLatin1String("CALENDARIO_FISCAL") ? d.Rotulo + AjudaCalendario
                                                                 : d.Rotulo + QStringLiteral(". Configuracao exclusiva deste terminal.");
        // An empty controle derives the name from section and key: CALENDARIO_FISCAL with Dia1
        // gives cfgCALENDARIOFISCALDia1. The section is copied first because remove edits in
        // place, and d.Secao must keep its underscore.
        d.Controle = *controle ? QString::fromLatin1(controle)
                               : QStringLiteral("cfg") + QString(d.Secao).remove(QLatin1Char('_')) + d.Chave;
        d.Minimo = minimo;
        d.Maximo = maximo;
        d.SomenteLeitura = somenteLeitura;
        Itens.push_back(std::move(d));
    }
};

// Each pair of section and key must occur once: the index keeps the later of two equal
// identifiers, though both would be in the list. Defaults are written as text, 0 or 1 for type B.
std::vector<TDefinicaoConfigPDV> Construir() {
    TConstrutorCatalogo c;
    c.BS("VENDA", "AjusteTotalCupom", 'B', "0", 1, "Permitir desconto ou acrescimo no total", "ckAjusteTotalVenda");
    c.BS("VENDA", "DigitaVendaPOS", 'B', "0", 4, "Permitir digitar dados do POS", "ckDigitarVendaPOS");

    c.BS("PDV", "PerguntaEmitirCupomFiscal", 'B', "0", 1, "Perguntar se a NFC-e sera emitida neste PDV");
    c.BS("PDV", "FecharDiaAnteriorAutomaticamente", 'B', "1", 1, "Fechar automaticamente o dia anterior ao iniciar",
         "cfgPDVFecharDiaAnteriorAutomaticamente");
    c.BS("PDV", "AutoAtualizar", 'B', "1", 2, "Atualizar cadastros nas buscas", "ckbAutoAtualizar");
    c.BS("PDV", "MostraTecladoTouch", 'B', "0", 2, "Disponibilizar teclado touch", "ckbMostraTecladoTouch");
    // In ID calls the range stands between default and page: here default 8, range 1 to 60, page
    // 2.
    c.ID("PDV", "TempoResumoFinalSegundos", 'I', "8", 1, 60, 2, "Tempo do resumo final (segundos)");
    c.BS("PDV", "UtilizaImpressoraA4", 'B', "0", 5, "Utilizar impressora A4", "ckUtilizaA4");
    c.BS("PDV", "ImprimirClienteRodape", 'B', "1", 5, "Imprimir cliente no rodape", "ckImprimeClienteRodape");
    c.BS("PDV", "ImprimirMensagemSecaoRodape", 'B', "0", 5, "Imprimir mensagem da secao", "ckbImprimirSecaoRodape");
    c.BS("PDV", "CortarPapelEntreVias", 'B', "1", 5, "Cortar papel entre as vias");
    c.BS("PDV", "CorteParcial", 'B', "0", 5, "Usar corte parcial");
    c.BS("PDV", "ControlePorta", 'B', "1", 5, "Controle de porta (sempre ativo no PDV)", "", true);
    c.BS("PDV", "ImprimirLogo", 'B', "1", 5, "Imprimir logomarca da loja");
    c.ID("PDV", "ColunasNaoFiscal", 'I', "48", 1, 255, 5, "Colunas dos comprovantes");
    c.ID("PDV", "LinhasBuffer", 'I', "0", 0, 10000, 5, "Buffer de impressao (fixo em zero)", "", true);
    // Type S with the letters S and N, unlike the 0 and 1 of the type B switches, so its value is
    // a letter and not a number.
    c.BS("PDV", "GravarLogImpressora", 'S', "N", 7, "Log da impressora (S/N)");
    c.BS("PDV", "IBPTModoCompacto", 'B', "1", 3, "Consultar IBPT em modo compacto");
    c.BS("PDV", "GravarXMLEnviado", 'S', "N", 3, "Gravar XML enviado (S/N)");
    c.ID("PDV", "CFOPTributados", 'I', "5102", 1000, 7999, 3, "CFOP dos produtos tributados");
    c.ID("PDV", "CFOPST", 'I', "5405", 1000, 7999, 3, "CFOP de substituicao tributaria");
    c.ID("PDV", "CFOPNaoTributados", 'I', "5102", 1000, 7999, 3, "CFOP dos produtos nao tributados");
    c.ID("PDV", "LimiteVendaSemIdentificacao", 'D', "3000", 0, 999999999, 1, "Limite sem identificacao do consumidor",
         "EdtValorLimiteSemIdentificacao");

    c.BS("NFCE", "PastaRaizesFiscais", 'S', "", 3, "Pasta das raizes fiscais confiaveis (ICP-Brasil)");

    c.BS("CALENDARIO_FISCAL", "Confirmado", 'B', "0", 3, "Calendario fiscal conferido para este municipio");
    c.ID("CALENDARIO_FISCAL", "Municipio", 'I', "0", 0, 9999999, 3, "Municipio do emitente (codigo IBGE)");
    c.BS("CALENDARIO_FISCAL", "Inicio", 'S', "", 3, "Vigencia inicial do calendario");
    c.BS("CALENDARIO_FISCAL", "Fim", 'S', "", 3, "Vigencia final do calendario");
    c.BS("CALENDARIO_FISCAL", "Fonte", 'S', "", 3, "Ato e endereco HTTPS da fonte oficial");
    c.BS("CALENDARIO_FISCAL", "SemExpediente", 'S', "", 3, "Datas sem expediente fiscal");
    c.BS("CALENDARIO_FISCAL", "ExpedienteExcepcional", 'S', "", 3, "Datas com expediente excepcional");
    // Dia1 to Dia7 run from Sunday to Saturday. QDate::dayOfWeek counts from Monday as 1 to Sunday
    // as 7, so a QDate day n maps to n % 7 + 1: Sunday 7 gives 1 and Monday 1 gives 2.
    c.BS("CALENDARIO_FISCAL", "Dia1", 'B', "0", 3, "Expediente fiscal: Domingo");
    c.BS("CALENDARIO_FISCAL", "Dia2", 'B', "1", 3, "Expediente fiscal: Segunda-feira");
    c.BS("CALENDARIO_FISCAL", "Dia3", 'B', "1", 3, "Expediente fiscal: Terca-feira");
    c.BS("CALENDARIO_FISCAL", "Dia4", 'B', "1", 3, "Expediente fiscal: Quarta-feira");
    c.BS("CALENDARIO_FISCAL", "Dia5", 'B', "1", 3, "Expediente fiscal: Quinta-feira");
    c.BS("CALENDARIO_FISCAL", "Dia6", 'B', "1", 3, "Expediente fiscal: Sexta-feira");
    c.BS("CALENDARIO_FISCAL", "Dia7", 'B', "0", 3, "Expediente fiscal: Sabado");

    c.ID("PDV", "DiasVerificacaoNFCeOFFLine", 'I', "7", 0, 3650, 3, "Dias para verificar notas offline",
         "EdtDiasValidacaoOffLine");
    // Units differ between the interval entries: this one is in minutes, up to 1440 or one day,
    // while INTEGRACAO Intervalo is in seconds, up to 86400, also one day.
    c.ID("PDV", "TempoEsperaEnvioOffline", 'I', "1", 0, 1440, 3, "Intervalo do envio offline (minutos)",
         "EdtTempoEsperaNFCeOffLine");
    c.BS("PDV", "VerificarAntesEnviar", 'B', "1", 3, "Verificar NFC-e antes de enviar", "CkVerificarNFCeAntesEnviar");
    c.BS("PDV", "MascaraEtiquetaBalanca", 'S', "", 5, "Mascara da etiqueta de balanca", "edtMascaraEtiquetaBalanca");

    c.BS("INTEGRACAO", "UtilizaImagemProduto", 'B', "0", 2, "Exibir imagem dos produtos", "ckbUtilizaImagemProduto");
    c.BS("INTEGRACAO", "IntegracaoRetaguarda", 'B', "0", 6, "Usar integracao com a retaguarda");
    c.ID("INTEGRACAO", "Intervalo", 'I', "10", 1, 86400, 6, "Intervalo da integracao (segundos)");
    c.BS("INTEGRACAO", "UtilizaIntegracaoWS", 'B', "0", 6, "Habilitar webservice de integracao", "ckIntegracaoWS");
    c.ID("INTEGRACAO", "PortaWS", 'I', "8080", 1, 65535, 6, "Porta do webservice", "EdtIntegracaoWSPorta");
    c.BS("INTEGRACAO", "BloqueiaMenusComando", 'B', "0", 6, "Bloquear comandos pela integracao");
    c.ID("INTEGRACAO", "LimiteAtrasoRetaguardaMinutos", 'I', "60", 1, 10080, 6, "Limite de atraso da retaguarda (minutos)",
         "edtLimiteAtrasoRetaguarda");
    c.BS("INTEGRACAO", "EmailContador", 'S', "", 6, "E-mail do contador", "EdtContador");
    c.BS("INTEGRACAO", "UltimoEnvioRetaguarda", 'S', "", 7, "Ultimo envio a retaguarda", "", true);
    c.BS("INTEGRACAO", "UltimaLeituraRetaguarda", 'S', "", 7, "Ultima carga da retaguarda", "", true);

    c.ID("WEBSERVICE", "TimeOut", 'I', "60000", 1, 600000, 3, "Timeout fiscal (milissegundos)");
    c.ID("WEBSERVICE", "AguardarConsultaRet", 'I', "15000", 0, 600000, 3, "Espera da consulta (milissegundos)");
    c.BS("WEBSERVICE", "AjustaAguardaConsultaRet", 'B', "1", 3, "Ajustar espera da consulta automaticamente");
    c.ID("WEBSERVICE", "IntervaloTentativas", 'I', "10000", 0, 600000, 3, "Intervalo de tentativas (milissegundos)");
    c.ID("WEBSERVICE", "Tentativas", 'I', "10", 1, 100, 3, "Tentativas de consulta fiscal");
    c.BS("WEBSERVICE", "Salvar", 'B', "0", 7, "Salvar mensagens do webservice fiscal");
    c.BS("WEBSERVICE", "ForcarOffLine", 'B', "0", 3, "Operar em contingencia offline");
    c.BS("WEBSERVICE", "EnviaEmSegundoPlano", 'B', "1", 3, "Enviar notas em segundo plano", "ckbEnvioSegPlano");
    c.BS("WEBSERVICE", "VerificaWsAntesAbrirCupom", 'B', "1", 3, "Consultar servico antes de abrir cupom",
         "ckbVerificaWsAntesCupom");

    c.BS("BACKUP", "DiretorioBackup", 'S', "", 7, "Pasta das copias de seguranca");
    c.BS("BACKUP", "BackupSemanal", 'B', "1", 7, "Manter backup semanal");
    c.BS("BACKUP", "BackupMensal", 'B', "0", 7, "Manter backup mensal");
    c.ID("BACKUP", "QtBackupsManter", 'I', "15", 1, 10000, 7, "Quantidade de backups a manter");
    c.BS("BACKUP", "LogDetalhado", 'B', "0", 7, "Gravar log detalhado do backup");
    // Here and in the next two entries the minimum is -1, so that the default itself passes
    // Normalizar.
    c.ID("BACKUP", "DiaAtual", 'I', "-1", -1, MaxInt, 7, "Controle do backup diario", "", true);
    c.ID("BACKUP", "SemanaAtual", 'I', "-1", -1, MaxInt, 7, "Controle do backup semanal", "", true);
    c.ID("BACKUP", "MesAtual", 'I', "-1", -1, MaxInt, 7, "Controle do backup mensal", "", true);

    c.BS("RESTAURANTE", "UtilizaObservacaoItem", 'B', "0", 8, "Solicitar observacao nos itens de pedido");
    c.ID("RESTAURANTE", "QuantidadeMesas", 'I', "50", 0, 10000, 8, "Quantidade de mesas");
    c.BS("RESTAURANTE", "ImpressoraCopa", 'S', "", 8, "Impressora da copa");
    c.BS("RESTAURANTE", "ImpressoraCozinha", 'S', "", 8, "Impressora da cozinha");
    c.ID("RESTAURANTE", "LarguraBobina", 'I', "80", 1, 1000, 8, "Largura do papel dos pedidos (mm)");
    c.BS("REPRESENTANTE", "NomeFantasia", 'S', "", 7, "Nome do suporte");
    c.BS("REPRESENTANTE", "Fone", 'S', "", 7, "Telefone do suporte");
    c.BS("TEF", "MensagemPinPad", 'S', "KESTRO", 4, "Mensagem no pinpad");
    // Normalizar finds this entry by its identifier to allow just the two words named in the
    // label; under another section or key the entry would lose that check.
    c.BS("TEF", "SiTefAmbiente", 'S', "PRODUCAO", 4, "Ambiente SiTef (PRODUCAO/HOMOLOGACAO)");
    c.BS("TEF", "SiTefDiretorioDLL", 'S', "", 4, "Pasta da biblioteca SiTef Win32");
    // The key keeps the lower case written here, but lookups fold it: this entry is found as
    // CONEXAO_AUTOMACAO|IP.
    c.BS("CONEXAO_AUTOMACAO", "ip", 'S', "localhost", 6, "Servidor da retaguarda");
    c.ID("CONEXAO_AUTOMACAO", "porta", 'I', "3050", 1, 65535, 6, "Porta da retaguarda");
    c.BS("CONEXAO_AUTOMACAO", "caminho", 'S', "", 6, "Base da retaguarda");
    return c.Itens;
}

// Built on the first call and never changed afterwards, so the positions that Indice stores stay
// right.
const std::vector<TDefinicaoConfigPDV>& Catalogo() {
    static const std::vector<TDefinicaoConfigPDV> catalogo = Construir();
    return catalogo;
}

const QHash<QString, size_t>& Indice() {
    static const QHash<QString, size_t> indice = [] {
        QHash<QString, size_t> h;
        for (size_t i = 0; i < Catalogo().size(); ++i) h.insert(Catalogo()[i].Identificador(), i);
        return h;
    }();
    return indice;
}

// Trimming and upper case make lookups indifferent to outer blanks and letter case: " pdv " with
// CorteParcial becomes PDV|CORTEPARCIAL. Constants compared with an identifier must therefore be
// in upper case.
QString IdentificadorDe(const QString& secao, const QString& chave) {
    return (secao.trimmed() + QLatin1Char('|') + chave.trimmed()).toUpper();
}

} // namespace

// The tests narrow step by step: read-only entries never pass, somenteBackup lets only BACKUP
// through, and somentePedidos lets through RESTAURANTE and three printing entries of PDV. With
// both flags set nothing passes, since a BACKUP entry then fails the last test.
bool TDefinicaoConfigPDV::PodeEditar(bool somenteBackup, bool somentePedidos) const {
    if (SomenteLeitura) return false;
    if (somenteBackup && Secao.compare(QLatin1String("BACKUP"), Qt::CaseInsensitive) != 0) return false;
    if (!somentePedidos || Secao.compare(QLatin1String("RESTAURANTE"), Qt::CaseInsensitive) == 0) return true;
    const QString id = Identificador();
    return id == QLatin1String("PDV|IMPRIMIRLOGO") || id == QLatin1String("PDV|CORTARPAPELENTREVIAS") ||
           id == QLatin1String("PDV|CORTEPARCIAL");
}

bool TDefinicaoConfigPDV::PrecisaGravar(bool temOriginal, const QString& original, const QString& valor,
                                        bool calendarioAlterado) const {
    // Without a stored original the value is written even when it equals the default. The
    // comparison is exact, so both texts need the normalised form: 1 and 01 would count as a
    // change.
    if (!temOriginal || original != valor) return true;
    // A change elsewhere in the calendar forces the confirmation to be written as well, even with
    // its own value unchanged.
    return calendarioAlterado && Identificador() == QLatin1String("CALENDARIO_FISCAL|CONFIRMADO");
}

QString TDefinicaoConfigPDV::Identificador() const { return IdentificadorDe(Secao, Chave); }

QString TDefinicaoConfigPDV::Normalizar(const QString& valor) const {
    QString resultado;
    const QString t = valor.trimmed();
    switch (Tipo.toLatin1()) {
    case 'B': {
        // Any non-zero integer counts as true, so 5 and -1 both become 1.
        const auto n = InteiroDeTexto(t);
        if (!n) throw EArgumentException(Rotulo + QStringLiteral(": informe sim ou nao"));
        resultado = *n != 0 ? QStringLiteral("1") : QStringLiteral("0");
        break;
    }
    case 'D': {
        const auto d = DecimalInvarianteDeTexto(t);
        if (!d || *d < Minimo || *d > Maximo)
            throw EArgumentException(Rotulo + QStringLiteral(": valor fora do intervalo permitido"));
        resultado = TextoDecimalInvariante(*d);
        break;
    }
    case 'I': {
        const auto n = InteiroDeTexto(t);
        // Both limits are included: with a range of 1 to 60, the values 1 and 60 pass while 0 and
        // 61 throw.
        if (!n || *n < Minimo || *n > Maximo)
            throw EArgumentException(
                QStringLiteral("%1: informe um inteiro entre %2 e %3").arg(Rotulo).arg(Minimo).arg(Maximo));
        resultado = QString::number(*n);
        break;
    }
    case 'S':
        // Text uses valor and not the trimmed t, so outer blanks are kept and count towards the
        // limit.
        if (valor.size() > TamanhoMaximoValorConfiguracao)
            throw EArgumentException(Rotulo + QStringLiteral(": texto excede o limite"));
        // Stored in Windows-1252 (database and file): refuse what would be lost.
        if (!Infraestrutura::RepresentavelWin1252(valor))
            throw EEncodingError(QStringLiteral("Texto nao representavel sem perda na codificacao solicitada."));
        resultado = valor;
        break;
    default:
        throw EArgumentException(QStringLiteral("Tipo de configuracao nao cadastrado"));
    }
    // Runs after the switch, so the general text checks apply first. Lower case and outer blanks
    // are accepted and corrected: " producao " is kept as PRODUCAO, while an empty text is
    // refused.
    if (Identificador() == QLatin1String("TEF|SITEFAMBIENTE")) {
        resultado = resultado.trimmed().toUpper();
        if (resultado != QLatin1String("PRODUCAO") && resultado != QLatin1String("HOMOLOGACAO"))
            throw EArgumentException(QStringLiteral("Ambiente SiTef: selecione Producao ou Homologacao"));
    }
    return resultado;
}

// Builds a new list on each call, so the caller may change its copy without touching the shared
// catalogue behind the lookups.
std::vector<TDefinicaoConfigPDV> CatalogoConfiguracaoPDV() { return Construir(); }

std::optional<TDefinicaoConfigPDV> LocalizarDefinicaoConfig(const QString& secao, const QString& chave) {
    const auto it = Indice().constFind(IdentificadorDe(secao, chave));
    if (it == Indice().constEnd()) return std::nullopt;
    return Catalogo()[*it];
}

bool ChaveDoCatalogo(const QString& secao, const QString& chave) {
    return Indice().contains(IdentificadorDe(secao, chave));
}

// These keys are absent from the catalogue, so LocalizarDefinicaoConfig finds none of them. They
// use the section|key layout but in mixed case, unlike Identificador, so a comparison with an
// identifier has to ignore case.
QStringList ChavesLegadasIni() {
    return {QStringLiteral("REDUCAO_Z|MesAtual"),
            QStringLiteral("REDUCAO_Z|FechouDia"),
            QStringLiteral("REDUCAO_Z|DataUltimaZ"),
            QStringLiteral("REDUCAO_Z|ImprimirZ"),
            QStringLiteral("REDUCAO_Z|ImprimirX"),
            QStringLiteral("Cotepe1704|Arquivo"),
            QStringLiteral("CAT52|Diretorio"),
            QStringLiteral("PDV|COOInicial"),
            QStringLiteral("PDV|EmitirZPendenteAutomaticamente"),
            QStringLiteral("PDV|PerguntaSeDesejaImprimirCupom"),
            QStringLiteral("PDV|UtilizaEsperaFechamentoCupom"),
            QStringLiteral("PDV|TempoEsperaFechamentoCupom"),
            QStringLiteral("VERSOES|VersaoDriverCegid")};
}

QString LerDefinicaoCalendarioFiscal(const QString& chave,
                                     const std::function<QString(const TDefinicaoConfigPDV&)>& leitor) {
    const auto d = LocalizarDefinicaoConfig(QStringLiteral("CALENDARIO_FISCAL"), chave);
    if (!d) throw EInvalidOpException(QStringLiteral("Definicao do calendario ausente: ") + chave);
    // leitor receives the whole definition and can thus fall back on Padrao. What it returns goes
    // through Normalizar, so a stored value out of range throws here.
    return d->Normalizar(leitor(*d));
}

// The box counts only when it differs from the stored original; otherwise atual stands. With
// original 1, a cleared box gives false and a ticked one gives atual. An original other than 0 or
// 1 differs from both states, so the box wins.
bool ValorEditadoBooleano(bool atual, bool marcado, bool temOriginal, const QString& original) {
    if (temOriginal && (marcado ? QStringLiteral("1") : QStringLiteral("0")) != original) return marcado;
    return atual;
}

void ValidarEmpresaMantidaRetaguarda(bool somenteBackup, bool somentePedidos, bool empresaMantidaRetaguarda,
                                     const std::function<bool()>& temAlteracoesLocais) {
    // The callback is tested for being set and called last, so it runs just when the other
    // conditions hold; an unset one counts as no local changes.
    if (!somenteBackup && !somentePedidos && empresaMantidaRetaguarda && temAlteracoesLocais && temAlteracoesLocais())
        throw EInvalidOpException(QStringLiteral(
            "Empresa mantida pela retaguarda: cancele as alteracoes locais antes de salvar a integracao."));
}

TFalhaEnderecoEmpresa VerificarEnderecoEmpresa(const QString& uf, const QString& cidade,
                                               const std::function<bool(const QString&)>& ufExiste,
                                               const std::function<bool(const QString&, const QString&)>& cidadeExiste) {
    const QString u = uf.trimmed().toUpper();
    const QString c = cidade.trimmed();
    // Without a state nothing is checked, not even a city that was given.
    if (u.isEmpty()) return TFalhaEnderecoEmpresa::Nenhuma;
    // ufExiste gets the trimmed upper-case state, SP for " sp ", while the city is trimmed but
    // keeps its case. The city is looked up only within a state that exists.
    if (!ufExiste(u)) return TFalhaEnderecoEmpresa::UFInvalida;
    if (!c.isEmpty() && !cidadeExiste(u, c)) return TFalhaEnderecoEmpresa::MunicipioInvalido;
    return TFalhaEnderecoEmpresa::Nenhuma;
}

TValorConfiguracaoPDV TValorConfiguracaoPDV::Criar(const QString& grupo, const QString& chave, QChar tipo,
                                                   const QString& valor) {
    // Puts the names in the same trimmed upper-case form as identifiers but checks nothing; that
    // is left to ValidarValorConfiguracao.
    return {grupo.trimmed().toUpper(), chave.trimmed().toUpper(), tipo, valor};
}

void ValidarValorConfiguracao(const TValorConfiguracaoPDV& v) {
    // Lengths are taken after trimming. A | inside a name would make identifiers ambiguous, as it
    // separates section and key there: A|B with C and A with B|C would both read A|B|C.
    const auto identificadorValido = [](const QString& s, int limite) {
        const QString t = s.trimmed();
        return !t.isEmpty() && t.size() <= limite && !t.contains(QLatin1Char('=')) && !t.contains(QLatin1Char('|'));
    };
    if (!identificadorValido(v.Grupo, 40) || !identificadorValido(v.Chave, 64))
        throw EArgumentException(QStringLiteral("Identificador de configuracao invalido"));
    if (v.Valor.size() > TamanhoMaximoValorConfiguracao)
        throw EArgumentException(QStringLiteral("Valor de configuracao excede o limite"));
    // Checks form alone: type B must already be 0 or 1, so a 5 that Normalizar would turn into 1
    // is refused here, and numbers are not compared with a range.
    switch (v.Tipo.toLatin1()) {
    case 'B':
        if (v.Valor != QLatin1String("0") && v.Valor != QLatin1String("1"))
            throw EArgumentException(QStringLiteral("Booleano de configuracao invalido"));
        break;
    case 'D':
        if (!DecimalInvarianteDeTexto(v.Valor.trimmed()))
            throw EArgumentException(QStringLiteral("Decimal de configuracao invalido"));
        break;
    case 'I':
        if (!InteiroDeTexto(v.Valor.trimmed())) throw EArgumentException(QStringLiteral("Inteiro de configuracao invalido"));
        break;
    case 'S':
        break;
    default:
        throw EArgumentException(QStringLiteral("Tipo de configuracao invalido"));
    }
}

} // namespace Kestro::PDV::Configuracao
